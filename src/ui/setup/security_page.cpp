/*
 * Builds and runs the security options page: login mode, password, user ID and PIN, three question
 * and answer pairs with the count of answers required, the auto-lock timer and the limits on
 * earlier versions kept. load copies the profile's SecuritySettings, the stored Timer setting and
 * the runner's history rules into the widgets, with session.isFilling raised so the change signals
 * this fires do not mark the page dirty. Edits emit dirtyChanged(true); save checks the form,
 * writes it into the profile through storeInProfile, saves through the runner and then stores the
 * timer, while cancel reloads.
 */
#include "security_page.h"

#include "shell/message_service.h"
#include "shell/settings_store.h"
#include "shell/single_instance.h"
#include "store/profile.h"
#include "ui/common/store_runner.h"
#include "store/profile_store.h"
#include "ui/common/session_state.h"
#include "ui/setup/security_checks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tavrino {

namespace {
// Adds a caption and its edit box side by side in one grid row, with the box one column right of
// the caption, and returns the box. The buddy link sends the label's focus to the box, and the box
// takes the caption as its accessible name.
QLineEdit* labelledBox(QGridLayout* grid, const QString& caption, int row, int column) {
    auto* label = new QLabel(caption);
    auto* box = new QLineEdit;
    label->setBuddy(box);
    box->setAccessibleName(caption);
    grid->addWidget(label, row, column);
    grid->addWidget(box, row, column + 1);
    return box;
}
} // namespace

// Lays the page out top to bottom, wires every input to mark the page changed, then calls load so
// the first view shows the stored settings.
SecurityPage::SecurityPage(VaultServices& services)
    : SetupPage(QStringLiteral("Security Options"), services) {
    QWidget* f = this;
    auto* page = new QVBoxLayout(f);
    auto* heading = new QLabel(QStringLiteral("Security Options"), f);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    page->addWidget(heading);

    auto* modes = new QGroupBox(QStringLiteral("Login"), f);
    auto* modeRow = new QHBoxLayout(modes);
    m_passwordOnly = new QRadioButton(QStringLiteral("Password Only"));
    m_userIdAndPassword = new QRadioButton(QStringLiteral("User ID and Password"));
    m_userIdPasswordAndPin = new QRadioButton(QStringLiteral("User ID and Password and PIN"));
    for (QRadioButton* o : {m_passwordOnly, m_userIdAndPassword, m_userIdPasswordAndPin})
        modeRow->addWidget(o);
    page->addWidget(modes);

    // Two pairs per row: password and confirmation on row 0, user ID and PIN on row 1, with each
    // caption in column 0 or 2 and its box beside it.
    auto* credentials = new QGridLayout;
    m_password = labelledBox(credentials, QStringLiteral("Password"), 0, 0);
    m_passwordConfirm = labelledBox(credentials, QStringLiteral("Confirm Password"), 0, 2);
    m_userId = labelledBox(credentials, QStringLiteral("User ID"), 1, 0);
    m_pin = labelledBox(credentials, QStringLiteral("PIN Number"), 1, 2);
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordConfirm->setEchoMode(QLineEdit::Password);
    page->addLayout(credentials);

    auto* questions = new QGroupBox(QStringLiteral("Security Questions and Answers"), f);
    auto* qa = new QGridLayout(questions);
    // Row i holds question i+1 in column 0, its "Answer" caption in column 1 and the answer in
    // column 2. The stretch factors give the question column 3 parts and the answer column 2 parts
    // of spare width.
    for (int i = 0; i < 3; ++i) {
        m_questions[i] = new QLineEdit;
        m_questions[i]->setAccessibleName(QStringLiteral("Question %1").arg(i + 1));
        auto* answerLabel = new QLabel(QStringLiteral("Answer"));
        m_answers[i] = new QLineEdit;
        m_answers[i]->setAccessibleName(QStringLiteral("Answer %1").arg(i + 1));
        answerLabel->setBuddy(m_answers[i]);
        qa->addWidget(m_questions[i], i, 0);
        qa->addWidget(answerLabel, i, 1);
        qa->addWidget(m_answers[i], i, 2);
        qa->setColumnStretch(0, 3);
        qa->setColumnStretch(2, 2);
    }
    auto* required = new QHBoxLayout;
    m_oneAnswer = new QRadioButton(QStringLiteral("One Answer"));
    m_twoAnswers = new QRadioButton(QStringLiteral("Two Answers"));
    m_allAnswers = new QRadioButton(QStringLiteral("All Answers"));
    for (QRadioButton* o : {m_oneAnswer, m_twoAnswers, m_allAnswers})
        required->addWidget(o);
    // The answers-required choice spans all three columns on row 3, under the three question rows.
    qa->addLayout(required, 3, 0, 1, 3);
    // Said before a Save is refused for it: a password of one's own needs a
    // question of one's own.
    m_defaultQuestionNote = new QLabel(questions);
    m_defaultQuestionNote->setWordWrap(true);
    m_defaultQuestionNote->setStyleSheet(QStringLiteral("color: #9a4a00;"));
    m_defaultQuestionNote->setAccessibleName(QStringLiteral("Default question"));
    qa->addWidget(m_defaultQuestionNote, 4, 0, 1, 3);
    page->addWidget(questions);
    for (QRadioButton* o : {m_passwordOnly, m_userIdAndPassword, m_userIdPasswordAndPin,
                            m_oneAnswer, m_twoAnswers, m_allAnswers})
        o->setAccessibleName(o->text());
    // The two sets of radio buttons sit in separate groups, so checking a login mode never clears
    // the answers-required choice, and the other way round.
    auto* modeGroup = new QButtonGroup(f);
    for (QRadioButton* o : {m_passwordOnly, m_userIdAndPassword, m_userIdPasswordAndPin})
        modeGroup->addButton(o);
    auto* requiredGroup = new QButtonGroup(f);
    for (QRadioButton* o : {m_oneAnswer, m_twoAnswers, m_allAnswers})
        requiredGroup->addButton(o);

    auto* lockRow = new QHBoxLayout;
    m_autoLock = new QCheckBox(QStringLiteral("Auto lock after time expires"));
    m_autoLockMinutes = new QSlider(Qt::Horizontal);
    // Minutes run from 5 to 60, with page steps and ticks every 5 minutes; the slider stays hidden
    // until the auto-lock box is ticked.
    m_autoLockMinutes->setRange(5, 60);
    m_autoLockMinutes->setPageStep(5);
    m_autoLockMinutes->setTickInterval(5);
    m_autoLockMinutes->setTickPosition(QSlider::TicksBelow);
    m_autoLockMinutes->setAccessibleName(QStringLiteral("Auto lock minutes"));
    m_autoLockMinutes->hide();
    lockRow->addWidget(m_autoLock);
    lockRow->addWidget(m_autoLockMinutes, 1);
    page->addLayout(lockRow);

    // Every save keeps what it replaces; how much of it is the team's choice.
    m_historyRow = new QWidget(f);
    auto* historyRow = new QHBoxLayout(m_historyRow);
    historyRow->setContentsMargins(0, 0, 0, 0);
    m_versionsKept = new QSpinBox;
    // setValue clamps into these ranges, so a loaded count of 0 shows as 1.
    m_versionsKept->setRange(1, 100);
    m_versionsKept->setAccessibleName(QStringLiteral("Earlier versions kept"));
    m_versionDays = new QSpinBox;
    m_versionDays->setRange(1, 3650);
    m_versionDays->setAccessibleName(QStringLiteral("Days earlier versions are kept"));
    auto* keepLabel = new QLabel(QStringLiteral("History: keep"));
    keepLabel->setBuddy(m_versionsKept);
    historyRow->addWidget(keepLabel);
    historyRow->addWidget(m_versionsKept);
    historyRow->addWidget(new QLabel(QStringLiteral("earlier versions of a record, for")));
    historyRow->addWidget(m_versionDays);
    historyRow->addWidget(new QLabel(QStringLiteral("days")));
    historyRow->addStretch();
    page->addWidget(m_historyRow);

    auto* print = new QPushButton(QStringLiteral("&Print List"));
    print->setAccessibleName(QStringLiteral("Print List"));
    auto* printRow = new QHBoxLayout;
    printRow->addStretch();
    printRow->addWidget(print);
    page->addLayout(printRow);
    page->addStretch();

    // textChanged fires for setText as well as for typing, which is why markChanged checks
    // isFilling.
    for (QLineEdit* box :
         {m_password, m_passwordConfirm, m_userId, m_pin, m_questions[0], m_questions[1],
          m_questions[2], m_answers[0], m_answers[1], m_answers[2]})
        connect(box, &QLineEdit::textChanged, this, [this] { markChanged(); });
    // All three login modes mark the page changed, the PIN mode too.
    for (QRadioButton* o : {m_passwordOnly, m_userIdAndPassword, m_userIdPasswordAndPin, m_oneAnswer, m_twoAnswers, m_allAnswers})
        connect(o, &QRadioButton::clicked, this, [this] { markChanged(); });
    for (QSpinBox* box : {m_versionsKept, m_versionDays})
        connect(box, &QSpinBox::valueChanged, this, [this] { markChanged(); });
    // Ticking the box only shows or hides the slider and relabels it; a new number of minutes
    // counts as chosen only when a drag ends or another slider action lands.
    connect(m_autoLock, &QCheckBox::toggled, this, [this] { onAutoLockToggled(); });
    connect(m_autoLockMinutes, &QSlider::sliderReleased, this, [this] { onAutoLockMinutesChosen(); });
    // actionTriggered comes before the slider's value takes the new position, so the zero-delay
    // timer reads value() after the step is applied. Drags (SliderMove) are left to
    // sliderReleased, so the caption is not rewritten at every move.
    connect(m_autoLockMinutes, &QSlider::actionTriggered, this, [this](int action) {
        // Keys and clicks beside the handle move it without a release.
        if (action != QAbstractSlider::SliderMove)
            QTimer::singleShot(0, this, [this] { onAutoLockMinutesChosen(); });
    });
    connect(print, &QPushButton::clicked, this, &SecurityPage::printRequested);
    load();
}

// isFilling stays set until the last line, so none of the setText, setChecked and setValue calls
// below emits dirtyChanged.
void SecurityPage::load() {
    m_s.session.isFilling = true;
    const SecuritySettings& s = m_s.profile.Security;
    // A LoginMode outside 1 to 3 leaves all three buttons unchecked, and chosenLoginMode then
    // reads the page as mode 3.
    m_passwordOnly->setChecked(s.LoginMode == 1);
    m_userIdAndPassword->setChecked(s.LoginMode == 2);
    m_userIdPasswordAndPin->setChecked(s.LoginMode == 3);
    // The stored password is never shown: both boxes get PasswordMask, which save and
    // storeInProfile read as "unchanged".
    m_password->setText(PasswordMask);
    m_userId->setText(s.UserId);
    m_pin->setText(s.Pin);
    m_passwordConfirm->setText(PasswordMask);
    for (int i = 0; i < 3; ++i) {
        // Questions is indexed from 1. Each stored line is split on '|', with field 1 the question
        // and field 2 the answer, and value() gives an empty string for a missing field. Rows past
        // the stored count are cleared, so two stored lines fill rows 1 and 2 and empty row 3.
        if (s.Questions.count() > i) {
            const QStringList parts = s.Questions.item(i + 1).split(QLatin1Char('|'));
            m_questions[i]->setText(parts.value(1));
            m_answers[i]->setText(parts.value(2));
        } else {
            m_questions[i]->clear();
            m_answers[i]->clear();
        }
    }
    // Finds the first of the first three stored questions that isDefaultQuestion flags, numbered 1
    // to 3, or 0 for none. For example, a default second question gives 2, and the note reads
    // "Question 2 is still the default one"; at 0 the note is hidden.
    int defaultQuestion = 0;
    for (qsizetype i = 1; i <= s.Questions.count() && i <= 3 && !defaultQuestion; ++i)
        if (SecuritySettings::isDefaultQuestion(s.Questions.item(i))) defaultQuestion = int(i);
    m_defaultQuestionNote->setVisible(defaultQuestion > 0);
    m_defaultQuestionNote->setText(
        QStringLiteral("Question %1 is still the default one, whose answer everybody knows: "
                       "replace it with a question of your own when you change the password.")
            .arg(defaultQuestion));
    m_oneAnswer->setChecked(s.AnswersRequired == 1);
    m_twoAnswers->setChecked(s.AnswersRequired == 2);
    m_allAnswers->setChecked(s.AnswersRequired == 3);
    // Both controls are reset first, so a missing Timer setting, or one whose numeric value is not
    // above 0, shows auto-lock off at 5 minutes, and session.autoLockMinutes is left as it was.
    m_autoLockMinutes->setValue(5);
    m_autoLock->setChecked(false);
    QString timer;
    if (m_s.settings.ReadSetting(QStringLiteral("Timer"), timer) &&
        SettingsStore::numericValue(timer) > 0) {
        // A stored time outside 5 to 60 minutes comes in at the nearest end.
        m_autoLockMinutes->setValue(static_cast<int>(std::nearbyint(SettingsStore::numericValue(timer))));
        m_autoLock->setChecked(true);
        onAutoLockToggled(); // the caption shows the minutes even when the box was ticked already
        // The session takes the loaded time only when auto-lock is on.
        m_s.session.autoLockMinutes = m_autoLockMinutes->value();
    }
    // Without history rules the row is hidden and the boxes show a default HistoryRules.
    // m_historyRules keeps what was loaded, so save can tell whether the user changed it.
    const std::optional<HistoryRules> rules = m_s.runner.historyRules();
    m_historyRow->setVisible(rules.has_value());
    m_historyRules = rules.value_or(HistoryRules{});
    m_versionsKept->setValue(m_historyRules.maxVersions);
    m_versionDays->setValue(m_historyRules.maxAgeDays);
    m_s.session.isFilling = false;
}

// Runs for user clicks and for load's setChecked calls, where markChanged stays silent. While the
// box is ticked the caption carries the slider's value, for example "Auto lock after 15 minutes".
void SecurityPage::onAutoLockToggled() {
    markChanged();
    if (m_autoLock->isChecked()) {
        m_autoLockMinutes->show();
        m_autoLock->setText(QStringLiteral("Auto lock after %1 minutes").arg(m_autoLockMinutes->value()));
    } else {
        m_autoLockMinutes->hide();
        m_autoLock->setText(QStringLiteral("Auto lock after time expires"));
    }
}

// Makes the same isFilling check as markChanged, then emits dirtyChanged directly; the caption
// follows the new minutes.
void SecurityPage::onAutoLockMinutesChosen() {
    if (m_s.session.isFilling) return;
    emit dirtyChanged(true);
    m_autoLock->setText(QStringLiteral("Auto lock after %1 minutes").arg(m_autoLockMinutes->value()));
}

// Questions is rebuilt from empty, adding only rows with a non-blank question, in order. For
// example, questions in rows 1 and 3 are stored as items 1 and 2 and reload into rows 1 and 2; an
// answer beside a blank question is dropped.
void SecurityPage::storeInProfile() {
    SecuritySettings& s = m_s.profile.Security;
    s.Questions.clear();
    s.LoginMode = chosenLoginMode();
    // The confirmation box is not read here.
    if (m_password->text() != PasswordMask) s.Password = m_password->text().trimmed();
    s.UserId = m_userId->text().trimmed();
    s.Pin = m_pin->text().trimmed();
    for (int i = 0; i < 3; ++i)
        if (!m_questions[i]->text().trimmed().isEmpty())
            s.Questions.add(SecuritySettings::questionLine(m_questions[i]->text().trimmed(),
                                                           m_answers[i]->text().trimmed()));
    s.AnswersRequired = chosenAnswersRequired();
}

void SecurityPage::markChanged() {
    if (!m_s.session.isFilling) emit dirtyChanged(true);
}

// Falls through to 3 when neither of the first two buttons is checked, including when no button is
// checked at all.
int SecurityPage::chosenLoginMode() const {
    return m_passwordOnly->isChecked() ? 1 : m_userIdAndPassword->isChecked() ? 2 : 3;
}

// Same fall-through: anything other than One or Two reads as All (3).
int SecurityPage::chosenAnswersRequired() const {
    return m_oneAnswer->isChecked() ? 1 : m_twoAnswers->isChecked() ? 2 : 3;
}

// Discards the edits by reloading from the profile, then reports the page clean.
void SecurityPage::cancel() {
    load();
    emit dirtyChanged(false);
}

// Checks the raw texts, refuses any '|', stores into the profile and saves through the runner. The
// timer setting is written only after a save that is neither kept back nor a login conflict.
void SecurityPage::save() {
    SecurityForm form;
    form.loginMode = chosenLoginMode();
    form.password = m_password->text();
    form.confirm = m_passwordConfirm->text();
    form.userId = m_userId->text();
    form.pin = m_pin->text();
    for (int i = 0; i < 3; ++i) {
        form.questions << m_questions[i]->text();
        form.answers << m_answers[i]->text();
    }
    form.answersRequired = chosenAnswersRequired();
    // An untouched box still holds PasswordMask, so the effective password is the stored one; a
    // retyped password is trimmed, as storeInProfile will trim it.
    const QString password = form.password == PasswordMask ? m_s.profile.Security.Password
                                                           : form.password.trimmed();
    // defaultLogin is true only in password-only mode with exactly this password, compared after
    // trimming.
    form.defaultLogin = form.loginMode == 1 && password == QStringLiteral("QUILT");
    // A non-empty message from the checks is shown as a warning, and nothing is stored.
    const QString refusal = securityCheckMessage(form);
    if (!refusal.isEmpty()) {
        m_s.messages.show(refusal, QStringLiteral("Error"), MsgIcon::Warning);
        return;
    }
    // A " |" typed into a credential or question would shift the line's fields.
    for (const QString& text :
         QStringList{form.password, form.userId, form.pin} + form.questions + form.answers) {
        // Runs after securityCheckMessage, so a refusal from the checks is shown first; one
        // warning covers every field that holds a '|'.
        if (text.contains(QLatin1Char('|'))) {
            m_s.messages.show(
                QStringLiteral("The character \"|\" can not be stored. Please remove it."),
                QStringLiteral("Error"), MsgIcon::Warning);
            return;
        }
    }

    BusyPointer();
    // This copy, taken before storeInProfile, is what a kept change restores in memory.
    const SecuritySettings before = m_s.profile.Security;
    storeInProfile();
    // Starts from the loaded rules, so fields the page does not show pass through unchanged, and
    // only the two counts come from the spin boxes.
    HistoryRules rules = m_historyRules;
    rules.maxVersions = m_versionsKept->value();
    rules.maxAgeDays = m_versionDays->value();
    // Only a change is written: a teammate's choice is not undone unseen.
    if (!m_historyRow->isHidden() && rules != m_historyRules) {
        m_s.runner.setHistoryRules(rules);
        // Recording the written rules means a second save with the same values writes nothing.
        m_historyRules = rules;
    }
    const SaveOutcome outcome = m_s.runner.save();
    NormalPointer();
    if (changeKept(outcome)) {
        // Not on disk: memory stays as the file is, the page keeps its changes.
        m_s.profile.Security = before;
        return;
    }
    // On a login conflict the page notes the save, reloads what is now stored and reports itself
    // clean; the timer setting is not written in this case.
    if (outcome == SaveOutcome::ConflictLogin) {
        noteSave();
        load();
        emit dirtyChanged(false);
        return;
    }
    // When the box is unticked, the session gets -1 and the stored Timer becomes "0", which load
    // reads as auto-lock off.
    if (m_autoLock->isChecked()) {
        m_s.session.autoLockMinutes = m_autoLockMinutes->value();
        m_s.settings.WriteSetting(QStringLiteral("Timer"), QString::number(m_autoLockMinutes->value()));
    } else {
        m_s.session.autoLockMinutes = -1;
        m_s.settings.WriteSetting(QStringLiteral("Timer"), QStringLiteral("0"));
    }
    emit dirtyChanged(false);
}

} // namespace tavrino
