#pragma once

#include "store/profile_store.h"
#include "ui/common/vault_services.h"

#include <QObject>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace tavrino {

class RecordHistory;
struct HistoryRules;

// The open profile's history in the window: a record's earlier versions and
// the recycle bin. Their history is read off the window's thread, and every
// restore is a save like any other (merged with a teammate's meanwhile).
class HistoryViews : public QObject {
    Q_OBJECT
public:
    HistoryViews(VaultServices& services, QWidget* window);

    // The record at position (1-based): its earlier versions; the one the
    // user restores is saved in its place. Nothing when nothing was saved.
    std::optional<SaveOutcome> showRecordHistory(qsizetype position);
    // The recycle bin: a record restored is saved back; one deleted for good
    // goes from the history with the next save, made at once.
    std::optional<SaveOutcome> showDeleted();

    // The record line the last view restored (empty: none).
    const QString& restored() const { return m_restored; }

    // How a dialog runs: modal, or a test's script.
    std::function<int(QDialog&)> runDialog;

private:
    bool read(RecordHistory& history, HistoryRules& rules);
    void addCategoryOf(const QString& line);

    VaultServices& m_s;
    QWidget* m_window;
    QString m_restored;
};

} // namespace tavrino
