/*
 * Keeps windows inside the usable area of their screen: fittedGeometry does the arithmetic on
 * plain rectangles, and fitIntoScreen applies it to a widget, less the frame the window manager
 * draws.
 */
#include "screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tavrino {

QRect fittedGeometry(const QRect& wanted, const QRect& room) {
    if (room.isEmpty()) return wanted;
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(room.size()));
    // Left is clamped to [room.left, room.right - width + 1]: a room of 0..1023 and a width of 800
    // give at most 224.
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() - fitted.height() + 1));
    return fitted;
}

void fitIntoScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame the window manager adds takes room too, where it is known.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QRect room = screen->availableGeometry().adjusted(0, 0, -frame.width(), -frame.height());
    const QRect fitted = fittedGeometry(window->geometry(), room);
    if (fitted.size() != window->size()) window->resize(fitted.size());
    // A hidden window gets only its size changed.
    if (window->isVisible() && fitted.topLeft() != window->pos()) window->move(fitted.topLeft());
}

} // namespace tavrino
