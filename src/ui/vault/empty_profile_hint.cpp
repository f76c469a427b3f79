/*
 * A frame holding a centred message and two buttons, New record and Import. Their clicks are
 * forwarded as newRecordRequested and importRequested; the hint itself does neither.
 */
#include "empty_profile_hint.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrino {

EmptyProfileHint::EmptyProfileHint(QWidget* parent) : QFrame(parent) {
    setAccessibleName(QStringLiteral("No records yet"));
    auto* text = new QLabel(QStringLiteral("No records yet.\n\nAdd one with NEW, or bring them all "
                                           "from KeePassXC, Bitwarden, 1Password, Chrome or "
                                           "Firefox with an export file."),
                            this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto* add = new QPushButton(QStringLiteral("New record"), this);
    add->setAccessibleName(QStringLiteral("New record"));
    auto* import = new QPushButton(QStringLiteral("Import..."), this);
    import->setAccessibleName(QStringLiteral("Import records"));
    auto* layout = new QVBoxLayout(this);
    // Equal stretches above and below centre the text and buttons vertically in whatever height
    // the frame gets.
    layout->addStretch();
    layout->addWidget(text);
    layout->addSpacing(8);
    // Stretch factor 0 with AlignHCenter keeps each button at its size hint, centred, rather than
    // stretched across the frame.
    for (QPushButton* b : {add, import}) layout->addWidget(b, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Signal-to-signal connections: the click goes out unchanged for the window to handle.
    connect(add, &QPushButton::clicked, this, &EmptyProfileHint::newRecordRequested);
    connect(import, &QPushButton::clicked, this, &EmptyProfileHint::importRequested);
}

} // namespace tavrino
