#include "popup_link.h"

#include "shell/message_service.h"
#include "shell/settings_store.h"
#include "ui/popup/record_popup.h"
#include "ui/vault/lock_controller.h"

#include <QGuiApplication>

namespace tavrino {

PopupLink::PopupLink(VaultServices& services, SecretClipboard& clipboard, LockController& lock,
                     QWidget* vault)
    : QObject(vault), m_s(services), m_clipboard(clipboard), m_lock(lock), m_vault(vault) {
    connect(&m_lock, &LockController::popupDue, this, [this] {
        if (m_popup && m_popup->isVisible()) m_popup->closePopup();
    });
}

PopupLink::~PopupLink() {
    delete m_popup;
}

RecordPopup* PopupLink::popup() {
    if (!m_popup) {
        // No owner: the popup stays up when the vault is hidden or minimised.
        m_popup = new RecordPopup(m_s.addresses, &m_clipboard);
        // Where "always on top" does not exist, the vault's own window, so
        // that it never goes under the vault at least.
        if (!staysOnTop()) m_popup->setParent(m_vault, m_popup->windowFlags());
        m_popup->startCloseTimer = [this] { m_lock.startPopupTimer(); };
    }
    return m_popup;
}

void PopupLink::show(const QStringList& fields) {
    if (fields.isEmpty()) return;
    popup()->showRecord(fields);
    if (!staysOnTop()) noteOnceThatItMayGoBehind();
}

void PopupLink::close() {
    if (m_popup) m_popup->close();
}

bool PopupLink::staysOnTop() {
    // Wayland lets no program keep a window above the others.
    return QGuiApplication::platformName() != u"wayland";
}

void PopupLink::noteOnceThatItMayGoBehind() {
    const QString seen = QStringLiteral("PopupOnTopNoteShown");
    QString shown;
    m_s.settings.ReadSetting(seen, shown);
    if (shown == u"1") return;
    m_s.settings.writePreference(seen, QStringLiteral("1"));
    m_s.messages.show(
        QStringLiteral("On this desktop the record window can not stay above other programs: "
                       "it stays above Tavrino only, and may go behind the program you paste "
                       "into. To keep it above everything, let Tavrino run through XWayland, "
                       "as it does by default (see \"Wayland\" in the manual)."),
        QStringLiteral("Tavrino"), MsgIcon::Information);
}

} // namespace tavrino
