/*
 * A label that paints its note cut at the right with an ellipsis when the note is wider than its
 * contents rect, while text() stays whole. setNote and every resize re-run describe, so the tool
 * tip and accessible description follow the current width.
 */
#include "bottom_note.h"

#include <QPainter>
#include <QStyle>

namespace tavrino {

BottomNote::BottomNote(QWidget* parent) : QLabel(parent) {
    setAccessibleName(QStringLiteral("Status"));
}

void BottomNote::setNote(const QString& text) {
    setText(text);
    describe();
}

bool BottomNote::isCut() const {
    // Measures the whole text in the current font against the contents rect, so frame and margins
    // are left out.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void BottomNote::describe() {
    // An empty tip clears one left from a narrower width.
    setToolTip(isCut() ? text() : QString());
    setAccessibleDescription(text());
}

void BottomNote::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    describe();
}

// Replaces QLabel's painting: only the elided copy is drawn.
void BottomNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace tavrino
