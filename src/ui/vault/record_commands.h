#pragma once

#include "ui/common/vault_services.h"

#include <QObject>

#include <optional>

class QWidget;

namespace tavrino {

enum class SaveOutcome;
class HistoryViews;
class VaultViews;

// The commands on a record in the vault window: open one, a new one, save,
// undo, back to the list, delete, a generated password, a record's earlier
// versions and the recycle bin. Each acts through the record panel and then
// shows the view that follows from how it went.
class RecordCommands : public QObject {
    Q_OBJECT
public:
    RecordCommands(VaultServices& services, VaultViews& views, QWidget* window);

    void open(const QString& key);
    void startNew();
    void save();
    void undo();
    void back();
    void remove();
    // GENERATE; with options (Ctrl+G), in the record view only.
    void generate();
    void generateWithOptions();
    // HISTORY of the record shown; BIN.
    void showHistory();
    void showDeleted();

private:
    // The record panel in sight, its first box ready for typing.
    void showRecordView();
    void showStrength(std::optional<double> bits);
    // After a restore was saved: the restored record in sight.
    void showRestored(SaveOutcome outcome, const QString& line, bool inRecordView);

    VaultServices& m_s;
    VaultViews& m_views;
    HistoryViews* m_history;
};

} // namespace tavrino
