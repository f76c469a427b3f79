#pragma once

class QAction;
class QLineEdit;

namespace tavrino {

// Masks a password box and gives it an eye at its end that shows and hides
// the password ("Show password" / "Hide password" for screen readers).
// Masked, whoever looks over the shoulder sees nothing, and a selection of
// masked text never reaches the X selection (middle-click paste).
QAction* addRevealToggle(QLineEdit* box);

} // namespace tavrino
