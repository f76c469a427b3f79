#pragma once

#include <QLabel>

namespace tavrino {

// The window's bottom line: who is logged in, and for a few seconds what a
// save or the live view did. The line is as wide as the frame allows; a
// longer note shows cut with "…" there, and whole as its tool tip and to a
// screen reader (text() always holds it whole).
class BottomNote : public QLabel {
    Q_OBJECT
public:
    explicit BottomNote(QWidget* parent = nullptr);
    void setNote(const QString& text);
    // Whether the note shows cut.
    bool isCut() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void describe();
};

} // namespace tavrino
