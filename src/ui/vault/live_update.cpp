/*
 * Applies a profile save made elsewhere, reported by the ProfileWatch's changed signal, to the
 * open vault window. take first checks that nothing here is under way. It then captures the list's
 * view state and the shown record's stored fields, and asks the store to take the newer content.
 * The result decides what follows: nothing, a lock for a fresh login, or refilled categories with
 * the list or record in sight restored.
 */
#include "live_update.h"

#include "shell/message_service.h"
#include "store/profile_store.h"
#include "ui/common/profile_watch.h"
#include "ui/common/session_state.h"
#include "ui/common/store_runner.h"
#include "ui/tree/tree_builder.h"
#include "ui/vault/record_panel.h"
#include "ui/vault/tree_panel.h"
#include "ui/vault/vault_views.h"

#include <QApplication>

namespace tavrino {

LiveUpdate::LiveUpdate(VaultServices& services, VaultViews& views, ProfileWatch& watch,
                       std::function<bool()> setupOpen, QObject* parent)
    : QObject(parent), m_s(services), m_views(views), m_setupOpen(std::move(setupOpen)) {
    connect(&watch, &ProfileWatch::changed, this, &LiveUpdate::take);
}

void LiveUpdate::take(const QByteArray& look, const QByteArray& content) {
    // Not now: the watch offers it again at its next look.
    if (!m_s.session.loginOk || m_views.view() == VaultView::Login ||
        m_views.recordPanel().isDirty() || m_s.runner.isBusy() || m_setupOpen() ||
        QApplication::activeModalWidget())
        return;
    TreePanel& tree = m_views.treePanel();
    RecordPanel& record = m_views.recordPanel();
    // Both are captured before takeNewer replaces the records, because afterwards the shown
    // record's position may name another line.
    const TreePanel::ViewState treeState = tree.viewState();
    const QStringList shownRecord = record.storedFields();
    switch (m_s.store.takeNewer(look, content)) {
    case ProfileStore::Refresh::Unchanged:
        return;
    case ProfileStore::Refresh::LoginChanged:
        m_s.messages.show(QStringLiteral(
            "The profile has been modified by another user.\r\nYou will have to login again."));
        // The message is shown before locking, so the user reads why the window leaves the record.
        m_views.lockNow();
        return;
    case ProfileStore::Refresh::Updated:
        break;
    }
    record.fillCategories();
    if (m_views.view() == VaultView::Tree) {
        tree.refill(treeState);
    } else if (!record.isNewRecord()) {
        // The record is found again by its whole stored line. indexOf is zero-based and keys are
        // one-based, so a match at index 2 shows recordKey(3).
        const qsizetype at = m_s.profile.Records.lines().indexOf(shownRecord.join(QLatin1Char('|')));
        if (at >= 0)
            record.showRecord(recordKey(at + 1));
        else
            m_views.showTree(QString()); // deleted or changed there: the list shows what there is
    }
    m_views.showNote(QStringLiteral("Updated with another user's changes"));
}

} // namespace tavrino
