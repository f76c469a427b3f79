#pragma once

#include <QRect>

class QWidget;

namespace tavrino {

// Where a window of the wanted place and size goes on a screen whose room
// (its available area) is given: never larger than that room, and moved
// into it. At 2x a 1280x900 screen has 640x450 of room.
QRect fittedGeometry(const QRect& wanted, const QRect& room);

// The same for a window about to show, on the screen it shows on.
void fitIntoScreen(QWidget* window);

} // namespace tavrino
