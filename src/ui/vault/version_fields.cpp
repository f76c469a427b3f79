/*
 * Shows one stored record line as read-only form rows. The constructor builds a labelled box for
 * each field, showLine parses the line with PasswordRecord::fromLine and fills the boxes, and
 * clear empties them and masks the password again. Single-line fields sit in m_boxes by field
 * number minus one, while the notes get their own multi-line box.
 */
#include "version_fields.h"

#include "store/profile.h"
#include "ui/common/reveal_toggle.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tavrino {

VersionFields::VersionFields(QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    // Captions in display order; each pair ties a PasswordRecord field to its label, and the
    // caption doubles as the box's accessible name.
    const std::pair<PasswordRecord::Field, const char*> shown[] = {
        {PasswordRecord::Description, "Description"}, {PasswordRecord::Category, "Category"},
        {PasswordRecord::UserCode, "User Code"},      {PasswordRecord::Password, "Password"},
        {PasswordRecord::WebSite, "Web Site"},        {PasswordRecord::Email, "Email Address"},
        {PasswordRecord::ExpiryDate, "Expiry Date"},  {PasswordRecord::Notes, "Notes"}};
    for (const auto& [field, caption] : shown) {
        auto* label = new QLabel(QString::fromLatin1(caption) + QLatin1Char(':'), this);
        QWidget* box;
        if (field == PasswordRecord::Notes) {
            m_notes = new QPlainTextEdit(this);
            m_notes->setReadOnly(true);
            m_notes->setMaximumHeight(70);
            box = m_notes;
        } else {
            auto* line = new QLineEdit(this);
            line->setReadOnly(true);
            // Only single-line fields get a slot, so the Notes slot stays null; showLine and clear
            // both skip null slots.
            m_boxes[field - 1] = line;
            box = line;
        }
        box->setAccessibleName(QString::fromLatin1(caption));
        label->setBuddy(box);
        form->addRow(label, box);
    }
    // Password is one of the rows above, so its slot is filled before the eye toggle is attached
    // to it.
    m_reveal = addRevealToggle(m_boxes[PasswordRecord::Password - 1]);
}

void VersionFields::showLine(const QString& line) {
    const PasswordRecord r = PasswordRecord::fromLine(line);
    for (int f = 1; f <= PasswordRecord::FieldCount; ++f)
        if (m_boxes[f - 1]) m_boxes[f - 1]->setText(r[PasswordRecord::Field(f)]);
    // Any CRLF break becomes LF, so the plain-text box shows a single line break for each one.
    m_notes->setPlainText(QString(r[PasswordRecord::Notes]).replace(QStringLiteral("\r\n"),
                                                                     QStringLiteral("\n")));
}

void VersionFields::clear() {
    // Unchecking the toggle masks the password again before the boxes are emptied.
    m_reveal->setChecked(false);
    for (QLineEdit* box : m_boxes)
        if (box) box->clear();
    m_notes->clear();
}

} // namespace tavrino
