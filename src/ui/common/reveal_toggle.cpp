/*
 * Turns a line edit into a masked password box with a checkable eye action at its trailing end;
 * toggling it switches between masked and plain echo and swaps the caption and tooltip.
 */
#include "reveal_toggle.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

namespace tavrino {

namespace {
// An eye, drawn.
QIcon eyeIcon() {
    // A 16 by 16 transparent pixmap, so only the eye outline and the filled pupil show.
    QPixmap eye(16, 16);
    eye.fill(Qt::transparent);
    QPainter p(&eye);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.4));
    p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    return QIcon(eye);
}
} // namespace

QAction* addRevealToggle(QLineEdit* box) {
    box->setEchoMode(QLineEdit::Password);
    QAction* reveal = box->addAction(eyeIcon(), QLineEdit::TrailingPosition);
    reveal->setCheckable(true);
    reveal->setText(QStringLiteral("Show password"));
    reveal->setToolTip(reveal->text());
    // The box is the connection's context, so the toggle stops acting once the box is gone.
    QObject::connect(reveal, &QAction::toggled, box, [box, reveal](bool shown) {
        box->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        reveal->setText(shown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
        reveal->setToolTip(reveal->text());
    });
    return reveal;
}

} // namespace tavrino
