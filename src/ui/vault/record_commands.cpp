/*
 * The vault window's record commands. Each calls into the record panel, then picks the view from
 * the outcome. A Saved or Merged save or delete leads to the record view or the list,
 * ConflictLogin goes to afterConflict, and any other outcome leaves the view as it is. History and
 * the recycle bin run through the HistoryViews made in the constructor, and showRestored finds the
 * restored record again by its stored line.
 */
#include "record_commands.h"

#include "shell/single_instance.h"
#include "store/profile_store.h"
#include "ui/common/session_state.h"
#include "ui/common/store_runner.h"
#include "ui/tree/tree_builder.h"
#include "ui/vault/history_views.h"
#include "ui/vault/record_panel.h"
#include "ui/vault/vault_views.h"

#include <cmath>

namespace tavrino {

RecordCommands::RecordCommands(VaultServices& services, VaultViews& views, QWidget* window)
    : QObject(window), m_s(services), m_views(views), m_history(new HistoryViews(services, window)) {}

void RecordCommands::open(const QString& key) {
    m_views.recordPanel().showRecord(key);
    showRecordView();
}

void RecordCommands::showRecordView() {
    m_views.showView(VaultView::Record);
    m_views.recordPanel().focusFirstBox();
}

void RecordCommands::startNew() {
    m_views.recordPanel().startNewRecord();
    showRecordView();
}

void RecordCommands::save() {
    // The busy pointer covers the whole save. The single exit below puts it back on every outcome,
    // a failed check included.
    BusyPointer();
    RecordPanel& record = m_views.recordPanel();
    const std::optional<SaveOutcome> outcome = record.save();
    if (outcome == SaveOutcome::Saved || outcome == SaveOutcome::Merged) {
        // An empty key after a successful save means the panel forgot the record.
        if (record.currentKey().isEmpty()) {
            // The other user's version was kept in place of this one.
            m_views.showTree(QString());
        } else {
            showRecordView();
        }
    } else if (outcome == SaveOutcome::ConflictLogin) {
        // afterConflict gets the outcome itself, as remove and showRestored pass it.
        m_views.afterConflict(*outcome);
    }
    NormalPointer();
}

void RecordCommands::undo() {
    m_views.recordPanel().undo();
    showRecordView();
}

void RecordCommands::back() {
    RecordPanel& record = m_views.recordPanel();
    if (record.confirmLeave()) m_views.showTree(record.currentKey());
}

void RecordCommands::remove() {
    const std::optional<SaveOutcome> outcome = m_views.recordPanel().deleteRecord();
    if (outcome == SaveOutcome::Saved || outcome == SaveOutcome::Merged)
        m_views.showTree(QString());
    else if (outcome == SaveOutcome::ConflictLogin)
        m_views.afterConflict(*outcome);
}

void RecordCommands::generate() {
    showStrength(m_views.recordPanel().generatePassword());
}

void RecordCommands::generateWithOptions() {
    // Ctrl+G does nothing outside the record view.
    if (m_views.view() != VaultView::Record) return;
    // The guard lives until the method returns, across the whole generator dialog.
    StoreRunner::Busy busy(m_s.runner);
    showStrength(m_views.recordPanel().generateWithOptions());
}

void RecordCommands::showStrength(std::optional<double> bits) {
    if (!bits) return;
    // floor drops the fraction: 52.7 bits shows as "52 bits".
    m_views.showNote(
        QStringLiteral("New password: %1 bits (Ctrl+G: options)").arg(std::floor(*bits)));
}

void RecordCommands::showHistory() {
    // History needs a login and the record view.
    if (!m_s.session.loginOk || m_views.view() != VaultView::Record) return;
    RecordPanel& record = m_views.recordPanel();
    // A new record has no stored position and so no history.
    if (record.isNewRecord()) return;
    // A restored version takes the place of what the panel shows.
    if (!record.confirmLeave()) return;
    const std::optional<SaveOutcome> outcome =
        m_history->showRecordHistory(recordPosition(record.currentKey()));
    if (outcome) showRestored(*outcome, m_history->restored(), true);
}

void RecordCommands::showDeleted() {
    if (!m_s.session.loginOk || m_views.view() == VaultView::Login) return;
    // Leaving the record view for the bin asks first, as BACK does.
    if (m_views.view() == VaultView::Record && !m_views.recordPanel().confirmLeave()) return;
    const std::optional<SaveOutcome> outcome = m_history->showDeleted();
    if (outcome) showRestored(*outcome, m_history->restored(), false);
}

void RecordCommands::showRestored(SaveOutcome outcome, const QString& line, bool inRecordView) {
    if (outcome == SaveOutcome::ConflictLogin || m_s.store.readFailed()) {
        m_views.afterConflict(outcome);
        return;
    }
    // When the change was kept off disk, the view stays as it is.
    if (changeKept(outcome)) return;
    // A merge may have moved it: found by its line.
    const qsizetype position = line.isEmpty() ? 0 : m_s.profile.Records.lines().indexOf(line) + 1;
    if (inRecordView && position > 0) {
        m_views.recordPanel().showRecord(recordKey(position));
        m_views.showView(VaultView::Record);
    } else {
        // The list opens with the restored record selected, or with no selection when it was not
        // found.
        m_views.showTree(position > 0 ? recordKey(position) : QString());
    }
}

} // namespace tavrino
