/*
 * A pale banner with a line of text and a Change button. It only forwards the click as
 * changeRequested; acting on it is up to the owner.
 */
#include "default_password_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tavrino {

DefaultPasswordNotice::DefaultPasswordNotice(QWidget* parent) : QFrame(parent) {
    setAccessibleName(QStringLiteral("Default password"));
    // Qt style sheets write the namespace separator as "--". Selecting by class keeps the
    // background on the frame and off its children.
    setStyleSheet(QStringLiteral("tavrino--DefaultPasswordNotice { background: #fff4cc; }"));
    auto* text = new QLabel(QStringLiteral("Anyone can open this profile with QUILT."), this);
    text->setWordWrap(true);
    auto* change = new QPushButton(QStringLiteral("Change..."), this);
    change->setAccessibleName(QStringLiteral("Change the default password"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    // Stretch factor 1 lets the text take the spare width and wrap, keeping the button at its size
    // hint.
    layout->addWidget(text, 1);
    layout->addWidget(change);
    connect(change, &QPushButton::clicked, this, &DefaultPasswordNotice::changeRequested);
}

} // namespace tavrino
