#pragma once

#include "store/record_history.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QTreeWidget;

namespace tavrino {

class VersionFields;

// When a version was replaced and by whom, as the history lists it.
QString whenAndWho(const RecordVersion& version);

// A record's earlier versions, newest first: pick one to read it (the
// password masked), and "Restore this version" to make it the record again.
class RecordHistoryDialog : public QDialog {
    Q_OBJECT
public:
    RecordHistoryDialog(const QString& description, const QList<RecordVersion>& versions,
                        QWidget* parent = nullptr);
    ~RecordHistoryDialog() override;
    // The version to restore (0 is the newest); -1 when none was chosen.
    int chosen() const { return m_chosen; }

private:
    QList<RecordVersion> m_versions;
    QListWidget* m_list;
    VersionFields* m_fields;
    QPushButton* m_restore;
    int m_chosen = -1;
};

// The recycle bin: records deleted lately, newest first; Restore brings one
// back, "Delete for good" forgets it and its earlier versions.
class DeletedRecordsDialog : public QDialog {
    Q_OBJECT
public:
    enum class Action { None, Restore, Forget };
    explicit DeletedRecordsDialog(const QList<RecordVersion>& deleted, QWidget* parent = nullptr);
    ~DeletedRecordsDialog() override;
    Action action() const { return m_action; }
    int chosen() const { return m_chosen; }

private:
    void finish(Action action);

    QList<RecordVersion> m_deleted;
    QTreeWidget* m_list;
    VersionFields* m_fields;
    Action m_action = Action::None;
    int m_chosen = -1;
};

} // namespace tavrino
