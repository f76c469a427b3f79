#pragma once

#include "ui/common/vault_services.h"

#include <QObject>

#include <functional>

namespace tavrino {

class ProfileWatch;
class VaultViews;

// Takes a save made elsewhere, seen by the profile watch, into the vault
// window. Nothing typed is overwritten: with a change unsaved, or a save,
// setup or a question of ours under way, it waits for the next look. What
// was in sight stays so: the list's open groups, selection and scroll, or
// the record shown (the list instead when that record was changed or
// deleted there). A new login there sends the window back to the login.
class LiveUpdate : public QObject {
    Q_OBJECT
public:
    // setupOpen: the setup window is open (its pages hold their own copy).
    LiveUpdate(VaultServices& services, VaultViews& views, ProfileWatch& watch,
               std::function<bool()> setupOpen, QObject* parent);

private:
    void take(const QByteArray& look, const QByteArray& content);

    VaultServices& m_s;
    VaultViews& m_views;
    std::function<bool()> m_setupOpen;
};

} // namespace tavrino
