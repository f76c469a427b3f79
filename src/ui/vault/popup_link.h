#pragma once

#include "ui/common/vault_services.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace tavrino {

class LockController;
class RecordPopup;
class SecretClipboard;

// The vault's record popup, made on first use: it shows a record's fields,
// its copies go to the clipboard that forgets, and the lock controller
// closes it after its minute. Where the desktop lets no window stay above
// the others (Wayland) it stays above the vault at least, and the user is
// told so once.
class PopupLink : public QObject {
    Q_OBJECT
public:
    PopupLink(VaultServices& services, SecretClipboard& clipboard, LockController& lock,
              QWidget* vault);
    ~PopupLink() override;

    RecordPopup* popup();
    bool hasPopup() const { return !m_popup.isNull(); }
    // fields: a stored record's, as the record panel holds them.
    void show(const QStringList& fields);
    // A lock, or the window closing.
    void close();

private:
    static bool staysOnTop();
    void noteOnceThatItMayGoBehind();

    VaultServices& m_s;
    SecretClipboard& m_clipboard;
    LockController& m_lock;
    QWidget* m_vault;
    QPointer<RecordPopup> m_popup;
};

} // namespace tavrino
