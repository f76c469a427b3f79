/*
 * The record editor of the vault window: boxes for one stored record's fields, filled from and
 * saved back to the profile's record list, where each record is one "|"-separated line.
 * m_currentKey names the record shown, which positionOf turns into a one-based list position, and
 * the NEW mark tells a new record from a stored one. Filling the boxes sets the session's
 * isFilling, so their change signals do not mark the record dirty, while the user's own edits do.
 * save and deleteRecord change the list in memory and save through the store runner. They put
 * memory back when the change was kept off disk.
 */
#include "record_panel.h"

#include "shell/clock.h"
#include "shell/message_service.h"
#include "shell/settings_store.h"
#include "shell/single_instance.h"
#include "store/profile.h"
#include "ui/common/store_runner.h"
#include "ui/common/session_state.h"
#include "store/date_text.h"
#include "store/one_time_code.h"
#include "ui/desktop/image_button.h"
#include "ui/tree/record_tree_view.h"
#include "ui/tree/tree_builder.h"
#include "crypto/password_generator.h"
#include "ui/vault/generator_dialog.h"
#include "ui/vault/vault_layout.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace tavrino {

using namespace vaultlayout;

RecordPanel::RecordPanel(VaultServices& services, QWidget* parent)
    : QFrame(parent), m_s(services) {
    setObjectName(QStringLiteral("recordPanel"));
    setGeometry(twips(675, 1470, 4080, 4155));
    paintAsPanel(this);
    setAccessibleName(QStringLiteral("Record"));
    // Two columns of caption-over-box rows, clear of the record bar below.
    const int left = 8;
    const int right = 138;
    const int half = 126;
    const int full = 256;
    // Each row is 38 pixels tall, with the caption at row(n) and its box 15 below. row(4) is 152,
    // so the notes box at 167 and 54 tall ends at 221, above the expiry caption at 226.
    auto row = [](int n) { return n * 38; };
    QLabel* code = caption(this, QStringLiteral("User/Account Code"), left, row(0), half);
    m_userCode = box(this, code, left, row(0) + 15, half);
    QLabel* category = caption(this, QStringLiteral("Category"), right, row(0), half);
    m_category = new QComboBox(this);
    // Editable, so a category not yet in the list can be typed.
    m_category->setEditable(true);
    m_category->setGeometry(right, row(0) + 15, half, 22);
    category->setBuddy(m_category);
    m_category->setAccessibleName(category->text());
    // The combo and its own line edit carry the same name for screen readers.
    m_category->lineEdit()->setAccessibleName(category->text());
    QLabel* description = caption(this, QStringLiteral("Description"), left, row(1), full);
    m_description = box(this, description, left, row(1) + 15, full);
    QLabel* password = caption(this, QStringLiteral("Password/PIN"), left, row(2), half);
    m_password = box(this, password, left, row(2) + 15, half);
    m_passwordConfirmCaption =
        caption(this, QStringLiteral("Confirm Password/PIN"), right, row(2), half);
    m_passwordConfirm = box(this, m_passwordConfirmCaption, right, row(2) + 15, half);
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordConfirm->setEchoMode(QLineEdit::Password);
    QLabel* email = caption(this, QStringLiteral("Email"), left, row(3), half);
    m_email = box(this, email, left, row(3) + 15, half);
    QLabel* web = caption(this, QStringLiteral("Web Site"), right, row(3), half);
    m_webSite = box(this, web, right, row(3) + 15, half);
    QLabel* notes = caption(this, QStringLiteral("Notes"), left, row(4), half);
    auto* oneTimeCode = new LinkLabel(QStringLiteral("One-time code..."), this);
    oneTimeCode->setObjectName(QStringLiteral("oneTimeCodeLink"));
    oneTimeCode->setAccessibleName(QStringLiteral("One-time code"));
    oneTimeCode->setToolTip(
        QStringLiteral("Paste the address or secret a site gives for an authenticator app"));
    oneTimeCode->setGeometry(right, row(4), half, 15);
    QPalette linkLook = oneTimeCode->palette();
    linkLook.setColor(QPalette::WindowText, linkLook.color(QPalette::Link));
    oneTimeCode->setPalette(linkLook);
    connect(oneTimeCode, &LinkLabel::clicked, this, &RecordPanel::setOneTimeCode);
    // A replaceable function member. By default it asks with an input dialog, giving nullopt on
    // Cancel and the text, possibly empty, on OK.
    askOneTimeSecret = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, QStringLiteral("One-Time Code"),
            QStringLiteral("Paste the otpauth:// address or the secret (base32) that the\n"
                           "site shows for setting up an authenticator app:"),
            QLineEdit::Normal, QString(), &ok);
        if (!ok) return std::nullopt;
        return text;
    };
    m_notes = new QPlainTextEdit(this);
    m_notes->setGeometry(left, row(4) + 15, full, 54);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setBuddy(m_notes);
    m_notes->setAccessibleName(notes->text());
    // Tab moves on to the expiry box instead of inserting a tab into the notes.
    m_notes->setTabChangesFocus(true);
    QLabel* expiry = caption(this, QStringLiteral("Any Expiry Date"), left, 226, half);
    m_expiryDate = box(this, expiry, left, 241, half);
    // Shown while a new record is edited; isNewRecord reads its visibility.
    m_newMark = new QLabel(QStringLiteral("NEW"), this);
    m_newMark->setGeometry(right, 241, half, 22);
    m_newMark->setAlignment(Qt::AlignCenter);
    m_newMark->setStyleSheet(QStringLiteral("color: #b03030; font-weight: bold;"));
    m_newMark->hide();
    // Smaller captions by font, not a style sheet: a style sheet would take
    // the desktop's text colour instead of the card's.
    QFont small = font();
    small.setPixelSize(11);
    // Every caption made above is a child by now, so all of them get the smaller font. Only the
    // NEW mark keeps its own style.
    for (QLabel* label : findChildren<QLabel*>())
        if (label != m_newMark) label->setFont(small);
    oneTimeCode->setFont(small);

    const QList<QWidget*> order{m_userCode, m_category, m_description, m_password,
                                m_passwordConfirm, m_email, m_webSite, m_notes, m_expiryDate};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Every box marks the record changed: an edit to the user code or the
    // notes alone is offered for saving too, and BACK asks before it goes.
    for (QLineEdit* b : {m_userCode, m_description, m_password, m_passwordConfirm, m_expiryDate,
                         m_webSite, m_email})
        connect(b, &QLineEdit::textChanged, this, [this] { markChanged(); });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
    // Enter in a one-line box saves, as SAVE would.
    for (QLineEdit* b : findChildren<QLineEdit*>())
        connect(b, &QLineEdit::returnPressed, this, &RecordPanel::saveRequested);
    // Three signals cover the category: a pick by index, typed text, and activation even of the
    // entry already chosen.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { markChanged(); });
    connect(m_category, &QComboBox::editTextChanged, this, [this] { markChanged(); });
    connect(m_category, &QComboBox::activated, this, [this] { markChanged(); });
}

void RecordPanel::setOneTimeCode() {
    const std::optional<QString> pasted = askOneTimeSecret();
    // A cancel or a blank paste leaves the notes alone.
    if (!pasted || pasted->trimmed().isEmpty()) return;
    // The code is labelled by the description, or by the user code when the description is blank.
    const QString label = m_description->text().trimmed().isEmpty()
                              ? m_userCode->text().trimmed()
                              : m_description->text().trimmed();
    const QString line = OneTimeCode::notesLine(*pasted, label);
    // An empty line means notesLine accepted neither form.
    if (line.isEmpty()) {
        m_s.messages.show(QStringLiteral("That is neither an otpauth://totp/ address nor a "
                                         "base32 secret, so no one-time code was set."),
                          QStringLiteral("One-Time Code"), MsgIcon::Warning);
        return;
    }
    // setPlainText fires textChanged, so outside filling the record is marked changed and offered
    // for saving.
    m_notes->setPlainText(OneTimeCode::notesWith(m_notes->toPlainText(), line));
}

qsizetype RecordPanel::positionOf(const QString& key) {
    QString text = key;
    // Every "C" in the key becomes "0" before numericValue reads it, so "C12" is read as "012".
    text.replace(QLatin1Char('C'), QLatin1Char('0'));
    return static_cast<qsizetype>(SettingsStore::numericValue(text));
}

qsizetype RecordPanel::storedPosition() const {
    const qsizetype position = positionOf(m_currentKey);
    // Zero stands for no stored record: no key, a new record, or a position outside 1..count, such
    // as a key left over after the list shrank.
    if (m_currentKey.isEmpty() || isNewRecord() || position < 1 ||
        position > m_s.profile.Records.count())
        return 0;
    return position;
}

// Category and Notes have no line edit and get nullptr. save then takes a nullptr box as touched,
// unless the field is Notes.
QLineEdit* RecordPanel::boxFor(PasswordRecord::Field field) const {
    switch (field) {
    case PasswordRecord::Description: return m_description;
    case PasswordRecord::UserCode: return m_userCode;
    case PasswordRecord::Password: return m_password;
    case PasswordRecord::ExpiryDate: return m_expiryDate;
    case PasswordRecord::WebSite: return m_webSite;
    case PasswordRecord::Email: return m_email;
    default: return nullptr;
    }
}

void RecordPanel::setDirty(bool dirty) {
    m_dirty = dirty;
    // Emitted on every call, even when the flag does not change.
    emit dirtyChanged(dirty);
}

void RecordPanel::markChanged() {
    // Text set while filling is no edit of the user's.
    if (!m_s.session.isFilling) setDirty(true);
}

void RecordPanel::forget() {
    m_s.session.isFilling = true;
    clearBoxes();
    m_s.session.isFilling = false;
    setDirty(false);
    m_newMark->hide();
    // With no key, storedPosition returns 0, so a later save adds a new line.
    m_currentKey.clear();
}

void RecordPanel::focusFirstBox() {
    m_userCode->setFocus();
}

bool RecordPanel::isNewRecord() const {
    // isHidden reports the mark's own hide even while the whole panel is hidden, where isVisible
    // would be false for any record.
    return !m_newMark->isHidden();
}

void RecordPanel::fillCategories() {
    // Filling a list is no choice of the user's.
    const QSignalBlocker quiet(m_category);
    m_category->clear();
    // Index 0 is always the no-category entry; save stores an empty category for it.
    m_category->addItem(NoCategoryKey);
    m_category->addItems(m_s.profile.Categories.names());
}

void RecordPanel::showRecord(const QString& key) {
    m_s.session.isFilling = true;
    clearBoxes();
    fillBoxes(key);
    // The key is taken even when fillBoxes found no record for it, leaving the boxes empty.
    m_currentKey = key;
    m_s.session.isFilling = false;
}

void RecordPanel::fillBoxes(const QString& key) {
    const qsizetype position = positionOf(key);
    // An empty or out-of-range key leaves the boxes as clearBoxes left them.
    if (key.isEmpty() || position < 1 || position > m_s.profile.Records.count()) return;
    // Field 0 is what precedes the first "|"; then come 1 category, 2 description, 3 user code, 4
    // password, 5 notes, 6 expiry, 7 web site and 8 email. value() gives an empty string for a
    // field the line lacks.
    const QStringList f = m_s.profile.Records.item(position).split(QLatin1Char('|'));
    const QString category = f.value(1);
    // The match is exact and case-sensitive. An empty or unknown category gives -1, and the edit
    // text is then emptied.
    m_category->setCurrentIndex(category.isEmpty() ? -1 : m_category->findText(category, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (m_category->currentIndex() < 0) m_category->setEditText(QString());
    m_password->setText(f.value(4));
    // The confirmation is filled with the password too, so an untouched record passes the match
    // check in checkBoxes.
    m_passwordConfirm->setText(f.value(4));
    m_description->setText(f.value(2));
    m_userCode->setText(f.value(3));
    m_notes->setPlainText(f.value(5));
    m_expiryDate->setText(f.value(6));
    m_webSite->setText(f.value(7));
    m_email->setText(f.value(8));
    // Narrow boxes open at the start of a long value, where it is recognised.
    for (QLineEdit* b : findChildren<QLineEdit*>())
        b->setCursorPosition(0);
}

void RecordPanel::clearBoxes() {
    // After fillCategories, index 0 is the no-category entry; an empty combo is left as it is.
    if (m_category->count() > 0) m_category->setCurrentIndex(0);
    // setText, not clear(): clear() is an edit that can be undone, and
    // keeps the old text in the box's memory for that.
    for (QLineEdit* b : {m_description, m_userCode, m_password, m_expiryDate, m_passwordConfirm,
                         m_email, m_webSite})
        b->setText(QString());
    m_notes->clear();
}

void RecordPanel::startNewRecord() {
    m_s.session.isFilling = true;
    clearBoxes();
    m_s.session.isFilling = false;
    // m_currentKey keeps its old value, but storedPosition returns 0 while NEW shows, so save adds
    // a line instead of replacing one.
    m_newMark->show();
}

bool RecordPanel::checkBoxes() {
    // The user code is required, blanks alone not counting.
    if (m_userCode->text().trimmed().isEmpty()) {
        m_s.messages.show(QStringLiteral("Account/UserCode must have a valid entry!"));
        return false;
    }
    // A blank password only warns and the save goes on. The pointer is normal for the message and
    // busy again after it.
    if (m_password->text().isEmpty()) {
        NormalPointer();
        m_s.messages.show(QStringLiteral("Password is blank!"), QStringLiteral("Warning"));
        BusyPointer();
    }
    // Compared trimmed, so "abc " and "abc" match.
    if (m_password->text().trimmed() != m_passwordConfirm->text().trimmed()) {
        m_s.messages.show(QStringLiteral("Password and confirmation entry do not match!"));
        NormalPointer();
        return false;
    }
    // The trimmed text is written back, and save stores it as it stands.
    m_expiryDate->setText(m_expiryDate->text().trimmed());
    if (!m_expiryDate->text().isEmpty()) {
        // The clock's date today goes along with the text as the reference date.
        const std::optional<QDate> date =
            parseDateText(m_expiryDate->text(), m_s.clock.now().date());
        if (!date) {
            m_s.messages.show(QStringLiteral("  Enter a valid Expiry Date!"));
            m_expiryDate->setFocus();
            return false;
        }
        const QString typed = m_expiryDate->text();
        // Always day first, the order every expiry date is read in.
        if (!(typed.size() == 5 && typed[2] == QLatin1Char('/')))
            m_expiryDate->setText(date->toString(QStringLiteral("dd/MM/yyyy")));
    }
    return true;
}

std::optional<SaveOutcome> RecordPanel::save() {
    // A failed check returns nullopt before the list is touched, so memory stays as it was.
    if (!checkBoxes()) return std::nullopt;
    PasswordRecord record;
    record[PasswordRecord::Category] =
        m_category->currentIndex() == 0 ? QString() : m_category->currentText().trimmed();
    record[PasswordRecord::Description] = m_description->text().trimmed();
    record[PasswordRecord::UserCode] = m_userCode->text().trimmed();
    record[PasswordRecord::Password] = m_password->text().trimmed();
    // Line breaks are stored as CR LF, as the Windows version writes them.
    record[PasswordRecord::Notes] =
        m_notes->toPlainText().trimmed().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    record[PasswordRecord::ExpiryDate] = m_expiryDate->text();
    // Web site and email go as typed, without trimming.
    record[PasswordRecord::WebSite] = m_webSite->text();
    record[PasswordRecord::Email] = m_email->text();
    // A field the user did not touch goes back exactly as it was stored:
    // the trimming is for what was typed.
    const QStringList stored = storedFields();
    // stored keeps the line's leading field at 0, so record.fields[i] matches stored[i + 1]. For
    // example, i = 3 is Password, and its box is compared with stored[4].
    for (int i = 0; i < PasswordRecord::FieldCount; ++i) {
        const QString before = stored.value(i + 1);
        const auto field = PasswordRecord::Field(i + 1);
        QLineEdit* box = boxFor(field);
        const bool untouched =
            field == PasswordRecord::Notes
                ? m_notes->toPlainText() ==
                      QString(before).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                : box && box->text() == before;
        // For a new record stored is empty, and every field keeps the value built above.
        if (!stored.isEmpty() && untouched) record.fields[i] = before;
    }
    // The file has no escaping: a "|" would shift every later field.
    static const char* const captions[] = {"Category",     "Description", "User/Account Code",
                                           "Password/PIN", "Notes",       "Any Expiry Date",
                                           "Web Site",     "Email"};
    for (int i = 0; i < PasswordRecord::FieldCount; ++i) {
        if (record.fields[i].contains(QLatin1Char('|'))) {
            NormalPointer();
            m_s.messages.show(
                QStringLiteral("%1 can not contain the character \"|\". Please remove it.")
                    .arg(QLatin1String(captions[i])),
                QStringLiteral("Tavrino"), MsgIcon::Warning);
            return std::nullopt;
        }
    }

    // A changed record is stored anew at the end of the list.
    RecordList& records = m_s.profile.Records;
    // The position is read before anything is removed, because removing shifts every later record
    // up by one.
    const qsizetype position = storedPosition();
    QString replaced;
    if (position > 0) {
        replaced = records.item(position);
        records.remove(position);
    }
    const QString line = record.toLine();
    records.add(line);
    const SaveOutcome outcome = m_s.runner.save();
    if (changeKept(outcome)) {
        // Nothing reached the disk: keep memory as the file is, so UNDO and
        // a second try both start from the stored record.
        records.remove(records.count());
        if (position > 0) records.insert(position, replaced);
    } else if (outcome == SaveOutcome::Saved || outcome == SaveOutcome::Merged) {
        // Merged with another user's save, the record may sit elsewhere, or
        // be gone when the user kept their version instead.
        const qsizetype at = records.lines().lastIndexOf(line);
        if (at < 0) {
            forget();
            return outcome;
        }
        m_newMark->hide();
        // The key follows the new position: index 9 gives recordKey(10).
        m_currentKey = recordKey(at + 1);
        setDirty(false);
    }
    // Any other outcome is returned unchanged, for the caller to act on.
    return outcome;
}

void RecordPanel::undo() {
    m_s.session.isFilling = true;
    clearBoxes();
    // For a new record started over a shown one, m_currentKey still names that record, so UNDO
    // brings it back in place of the blank form.
    fillBoxes(m_currentKey);
    m_s.session.isFilling = false;
    m_newMark->hide();
    setDirty(false);
}

bool RecordPanel::confirmLeave() {
    // A record with no unsaved change is left without asking.
    if (m_dirty) {
        const MsgAnswer answer = m_s.messages.show(
            QStringLiteral("Are you sure you wish to abandon this new record?"),
            QStringLiteral("New Record Abort"), MsgIcon::Question, MsgButtons::YesNo, 2);
        setDirty(false);
        if (answer != MsgAnswer::Yes) return false;
    }
    // Leaving always ends a new record's mark.
    m_newMark->hide();
    return true;
}

std::optional<SaveOutcome> RecordPanel::deleteRecord() {
    const MsgAnswer answer =
        m_s.messages.show(QStringLiteral("Are you sure you wish to delete this record?"),
                          QStringLiteral("Delete Entry"), MsgIcon::Question, MsgButtons::YesNo, 2);
    const qsizetype position = storedPosition();
    // A new or unknown record has position 0, so nothing is removed whatever the answer.
    if (answer != MsgAnswer::Yes || position == 0) return std::nullopt;
    RecordList& records = m_s.profile.Records;
    const QString removed = records.item(position);
    records.remove(position);
    const SaveOutcome outcome = m_s.runner.save();
    // Back to the normal pointer once the save has returned, whatever it gave.
    NormalPointer();
    if (outcome == SaveOutcome::Saved || outcome == SaveOutcome::Merged) {
        // Deleting wins over unsaved changes in the panel.
        forget();
    } else if (changeKept(outcome)) {
        // The change was kept off disk, so the line goes back where it was.
        records.insert(position, removed);
    }
    return outcome;
}

// Returns the stored line's fields, with the leading one at 0, or an empty list when no stored
// record is shown. save and LiveUpdate both use it.
QStringList RecordPanel::storedFields() const {
    const qsizetype position = storedPosition();
    if (position == 0) return {};
    return m_s.profile.Records.item(position).split(QLatin1Char('|'));
}

bool RecordPanel::confirmOverwrite() {
    // An empty password has nothing to lose, so no question is asked.
    if (m_password->text().isEmpty()) return true;
    const MsgAnswer answer = m_s.messages.show(
        QStringLiteral("You are about to overwrite the current password with a new high "
                       "security password\r\n"
                       "Do you wish to save the old password under Notes?\r\n"
                       "Press CANCEL to exit!"),
        QStringLiteral("Password"), MsgIcon::Warning, MsgButtons::YesNoCancel, 2);
    if (answer == MsgAnswer::Cancel) return false;
    if (answer == MsgAnswer::Yes) {
        QString notes = m_notes->toPlainText();
        // Yes appends the old password to the notes on a new line as " pwd:<old>". No replaces it
        // without keeping it.
        if (!notes.isEmpty()) notes += QStringLiteral("\r\n");
        m_notes->setPlainText(notes + QStringLiteral(" pwd:<") + m_password->text() +
                              QLatin1Char('>'));
    }
    return true;
}

void RecordPanel::putPassword(const QString& password) {
    m_password->setText(password);
    m_passwordConfirm->setText(password);
}

const PasswordGenerator& RecordPanel::generator() {
    // The word list is read once, when first needed.
    if (!m_generator) m_generator = std::make_unique<PasswordGenerator>(m_s.clock, passphraseWords());
    return *m_generator;
}

std::optional<double> RecordPanel::generatePassword() {
    GeneratorOptions options = GeneratorDialog::remembered(m_s.settings);
    QString password = generator().generate(options);
    // An empty result from the remembered options falls back to the defaults.
    if (password.isEmpty()) {
        // Options this workstation can not make (the word list gone): the
        // classic seven, rather than nothing.
        options = GeneratorOptions{};
        password = generator().generate(options);
    }
    // The question comes after generating. Cancel drops the new password and returns nullopt.
    if (!confirmOverwrite()) return std::nullopt;
    putPassword(password);
    // The strength is that of the options actually used, the defaults when the fallback ran.
    return generator().strengthBits(options);
}

std::optional<double> RecordPanel::generateWithOptions() {
    GeneratorOptions options = GeneratorDialog::remembered(m_s.settings);
    std::optional<QString> password;
    // When set, askGenerator takes the dialog's place and gets the same generator and remembered
    // options.
    if (askGenerator) {
        password = askGenerator(generator(), options);
    } else {
        GeneratorDialog dialog(generator(), options, window());
        if (dialog.exec() == QDialog::Accepted) {
            password = dialog.password();
            options = dialog.options();
        }
    }
    // Cancelled or empty: nothing is remembered and the boxes are untouched.
    if (!password || password->isEmpty()) return std::nullopt;
    // The options are remembered before the overwrite question, so a Cancel there still keeps
    // them.
    GeneratorDialog::remember(m_s.settings, options);
    if (!confirmOverwrite()) return std::nullopt;
    putPassword(*password);
    return generator().strengthBits(options);
}

} // namespace tavrino
