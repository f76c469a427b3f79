#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace tavrino {

// A record as it once was, to read: its fields in read-only boxes, the
// password masked until its eye is clicked.
class VersionFields : public QWidget {
    Q_OBJECT
public:
    explicit VersionFields(QWidget* parent = nullptr);
    ~VersionFields() override { clear(); }

    void showLine(const QString& line);
    // Empty boxes, the password masked again.
    void clear();

private:
    QLineEdit* m_boxes[8] = {}; // by PasswordRecord::Field - 1; notes apart
    QPlainTextEdit* m_notes;
    QAction* m_reveal;
};

} // namespace tavrino
