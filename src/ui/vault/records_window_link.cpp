/*
 * Connects the vault to a single RecordsWindow that is built on first use and then kept. Its
 * signals are forwarded or turned into vault actions, and refresh() and forget() reach it only
 * once it exists. Before a record from the window is opened or popped up, the vault leaves any
 * shown record and asks about unsaved changes first.
 */
#include "records_window_link.h"

#include "ui/common/session_state.h"
#include "ui/vault/record_commands.h"
#include "ui/vault/record_panel.h"
#include "ui/vault/records_window.h"
#include "ui/vault/vault_views.h"

#include <QLineEdit>

namespace tavrino {

RecordsWindowLink::RecordsWindowLink(VaultServices& services, VaultViews& views,
                                     RecordCommands& commands, QWidget* vault)
    : QObject(vault), m_s(services), m_views(views), m_commands(commands), m_vault(vault) {}

RecordsWindowLink::~RecordsWindowLink() {
    // The window has no parent, so Qt does not delete it with the vault; this does.
    delete m_window;
}

bool RecordsWindowLink::leaveShownRecord() {
    // False when the user keeps unsaved changes; otherwise the vault goes back to the tree.
    if (m_views.view() == VaultView::Record && !m_views.recordPanel().confirmLeave()) return false;
    m_views.showView(VaultView::Tree);
    return true;
}

RecordsWindow* RecordsWindowLink::window() {
    if (m_window) return m_window;
    // No owner: a window of its own in the task bar, as large as one likes.
    m_window = new RecordsWindow(m_s.profile);
    connect(m_window, &RecordsWindow::copyRequested, this, &RecordsWindowLink::copyRequested);
    connect(m_window, &RecordsWindow::recordActivated, this, [this](const QString& key) {
        if (!leaveShownRecord()) return;
        m_commands.open(key);
        m_vault->raise();
        m_vault->activateWindow();
    });
    connect(m_window, &RecordsWindow::popupRequested, this, [this](const QString& key) {
        if (leaveShownRecord()) emit popupRequested(key);
    });
    return m_window;
}

void RecordsWindowLink::open() {
    // Nothing opens before a login.
    if (!m_s.session.loginOk) return;
    RecordsWindow* list = window();
    // Refreshed on every open, so it shows records saved while it was hidden.
    list->refresh();
    // The window's focus before it shows: it gets it once it is active.
    list->searchBox()->setFocus();
    list->show();
    list->raise();
    list->activateWindow();
}

void RecordsWindowLink::refresh() {
    // A hidden window is skipped; open() refreshes it when it is shown again.
    if (m_window && m_window->isVisible()) m_window->refresh();
}

void RecordsWindowLink::forget() {
    if (m_window) m_window->forget();
}

} // namespace tavrino
