#pragma once

#include "ui/common/vault_services.h"

#include <QObject>

class QWidget;

namespace tavrino {

class RecordCommands;
class RecordsWindow;
class VaultViews;

// The vault's records window, made when first asked for: many records at
// once in a window of its own. A record chosen there opens in the vault once
// the record shown in the vault gives way (or the user keeps its changes);
// it follows the list's refills, and a lock empties it.
class RecordsWindowLink : public QObject {
    Q_OBJECT
public:
    RecordsWindowLink(VaultServices& services, VaultViews& views, RecordCommands& commands,
                      QWidget* vault);
    ~RecordsWindowLink() override;

    RecordsWindow* window();
    // LIST, Ctrl+Shift+F: shown and brought to the front, the search box first.
    void open();
    // The profile's records again, when it shows.
    void refresh();
    // A lock: closed, nothing of the profile kept.
    void forget();

signals:
    // The popup of a record (the record panel shows it first).
    void popupRequested(const QString& key);
    // Ctrl+C (the password) or Ctrl+B (the user code) on a record.
    void copyRequested(const QString& key, int field);

private:
    bool leaveShownRecord();

    VaultServices& m_s;
    VaultViews& m_views;
    RecordCommands& m_commands;
    QWidget* m_vault;
    RecordsWindow* m_window = nullptr;
};

} // namespace tavrino
