#pragma once

#include "ui/vault/command_bars.h"

#include <QString>

namespace tavrino {

enum class SaveOutcome;
class RecordPanel;
class TreePanel;

// The vault window's views as the classes that act in it see them: which
// view shows, its panels (built when first asked for), and the moves from
// one view to another.
class VaultViews {
public:
    virtual VaultView view() const = 0;
    virtual TreePanel& treePanel() = 0;
    virtual RecordPanel& recordPanel() = 0;
    virtual void showView(VaultView view) = 0;
    // The list, filled anew, with the record at selectionKey selected.
    virtual void showTree(const QString& selectionKey) = 0;
    // A line in the window's bottom strip for a few seconds.
    virtual void showNote(const QString& text) = 0;
    // After a save that read the profile again: a new login elsewhere (or a
    // read that failed) goes back to the login, anything else to the list.
    virtual void afterConflict(SaveOutcome outcome) = 0;
    // Back to the login at once; nothing of the profile stays in sight.
    virtual void lockNow() = 0;

protected:
    ~VaultViews() = default;
};

} // namespace tavrino
