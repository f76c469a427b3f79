/*
 * Opens a record's earlier versions or the deleted records, read through the store runner, as
 * dialogs run by runDialog. The user's choice is applied to the profile in memory and then saved
 * through the runner. A snapshot is taken before each change; when changeKept holds for the
 * outcome, that snapshot is restored and restored() is cleared. Each view returns nothing when
 * nothing was saved.
 */
#include "history_views.h"

#include "shell/clock.h"
#include "shell/message_service.h"
#include "store/held_file.h"
#include "store/history_keeper.h"
#include "store/record_history.h"
#include "ui/common/store_runner.h"
#include "ui/vault/record_history_dialog.h"

#include <QDialog>

#include <cerrno>

namespace tavrino {

namespace {
// Wiped however the view ends.
struct ReadHistory {
    RecordHistory history;
    HistoryRules rules;
    // Runs on every return, the early ones included.
    ~ReadHistory() { history.wipe(); }
};
} // namespace

HistoryViews::HistoryViews(VaultServices& services, QWidget* window)
    : QObject(window), runDialog([](QDialog& dialog) { return dialog.exec(); }),
      m_s(services), m_window(window) {}

bool HistoryViews::read(RecordHistory& history, HistoryRules& rules) {
    const int error = m_s.runner.readHistory(history, rules);
    // A cancelled read returns quietly. Any other error shows a warning naming the profile file.
    if (error == ECANCELED) return false;
    if (error) {
        m_s.messages.show(QStringLiteral("The history of %1 could not be read: %2")
                              .arg(m_s.profile.ProfileFileName, HeldFile::describe(error)),
                          QStringLiteral("History"), MsgIcon::Warning);
        return false;
    }
    return true;
}

void HistoryViews::addCategoryOf(const QString& line) {
    const QString category = PasswordRecord::fromLine(line)[PasswordRecord::Category];
    if (!category.isEmpty() && !m_s.profile.Categories.contains(category))
        m_s.profile.Categories.add(Profile::categoryLine(category), category);
}

std::optional<SaveOutcome> HistoryViews::showRecordHistory(qsizetype position) {
    m_restored.clear();
    // Positions are 1-based; out of range, nothing is read or shown.
    if (position < 1 || position > m_s.profile.Records.count()) return std::nullopt;
    ReadHistory read;
    if (!this->read(read.history, read.rules)) return std::nullopt;
    const QString current = m_s.profile.Records.item(position);
    QList<RecordVersion> versions =
        read.history.versionsOf(current, read.rules, m_s.clock.now().toUTC());
    RecordHistoryDialog dialog(PasswordRecord::fromLine(current)[PasswordRecord::Description],
                               versions, m_window);
    runDialog(dialog);
    const int chosen = dialog.chosen();
    // Below 0: the user picked no version, so memory is untouched and nothing is saved.
    if (chosen < 0) return std::nullopt;
    // Whatever a save lets go of meanwhile: memory as it was.
    const ProfileStore::Snapshot before = m_s.store.snapshot();
    m_restored = versions.at(chosen).line;
    // The category goes in first, because the tree leaves out records whose category group does
    // not exist.
    addCategoryOf(m_restored);
    // Removed and reinserted at the same position, so the record keeps its place and its tree key.
    m_s.profile.Records.remove(position);
    m_s.profile.Records.insert(position, m_restored);
    const SaveOutcome outcome = m_s.runner.save();
    if (changeKept(outcome)) {
        m_s.store.restore(before);
        m_restored.clear();
    }
    return outcome;
}

std::optional<SaveOutcome> HistoryViews::showDeleted() {
    m_restored.clear();
    ReadHistory read;
    if (!this->read(read.history, read.rules)) return std::nullopt;
    const QList<RecordVersion> deleted =
        read.history.deleted(m_s.profile.Records, read.rules, m_s.clock.now().toUTC());
    DeletedRecordsDialog dialog(deleted, m_window);
    runDialog(dialog);
    if (dialog.action() == DeletedRecordsDialog::Action::None) return std::nullopt;
    const QString line = deleted.at(dialog.chosen()).line;
    const ProfileStore::Snapshot before = m_s.store.snapshot();
    // Forgetting asks for confirmation first; any answer but Yes leaves memory and the history
    // untouched.
    if (dialog.action() == DeletedRecordsDialog::Action::Forget) {
        if (m_s.messages.show(QStringLiteral("Delete \"%1\" for good? Neither it nor its earlier "
                                             "versions can be restored afterwards.")
                                  .arg(PasswordRecord::fromLine(line)[PasswordRecord::Description]),
                              QStringLiteral("Delete for good"), MsgIcon::Question,
                              MsgButtons::YesNo, 2) != MsgAnswer::Yes)
            return std::nullopt;
        m_s.store.historyKeeper()->forget(line);
    } else {
        m_restored = line;
        addCategoryOf(line);
        // A restored record goes to the end of the list.
        m_s.profile.Records.add(line);
    }
    const SaveOutcome outcome = m_s.runner.save();
    if (changeKept(outcome)) {
        m_s.store.restore(before);
        m_restored.clear();
    }
    return outcome;
}

} // namespace tavrino
