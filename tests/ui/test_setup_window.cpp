/*
 * GoogleTest cases drive the setup window over a fixture vault and check both its widgets and what
 * reaches the database folder. Each SetupFixture logs in to a fixture profile with the credentials
 * in that profile's JSON file and then shows the setup window. The tests press toolbar actions by
 * key through trigger, find widgets by accessible name and type into them, and read the results
 * back. Message boxes are recorded in f.messages, whose answers list supplies the reply to each
 * question a test expects. reread opens the saved file with a second ProfileStore, so each save is
 * checked on disk and not in memory. Table-driven suites cover the security form's checks and
 * category adds, the print tests turn their output back into text with an external PDF-to-text
 * tool, and the last test calls fittedGeometry directly.
 */
#include "vault_fixture.h"
#include "store/record_import.h"
#include "ui/desktop/screen_fit.h"

#include <QPrinterInfo>

#include "ui/setup/security_checks.h"
#include "ui/setup/profiles_page.h"
#include "ui/setup/setup_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

using namespace tavrino;
using namespace tavrino::test;

namespace {

// Rows are zero-based here, but the accessible names count from 1, so row 0 is the box named
// "Question 1".
QLineEdit* question(const SetupWindow* setup, int row) {
    return named<QLineEdit>(setup, QStringLiteral("Question %1").arg(row + 1));
}
// The answer box for the same zero-based row as question(); row 2 is the box named "Answer 3".
QLineEdit* answerBox(const SetupWindow* setup, int row) {
    return named<QLineEdit>(setup, QStringLiteral("Answer %1").arg(row + 1));
}

// Compared verbatim with the message shown when a page switch or Exit is refused, so any change to
// the window's wording must be made here as well.
const QString Unsaved = QStringLiteral("You have unsaved changes, please CANCEL or SAVE");

// A setup window over the open profile (logged in), as SETUP opens it.
struct SetupFixture : VaultFixture {
    // Set by the constructor once the login has succeeded; the tests use it as *f.setup or
    // f.setup.
    SetupWindow* setup = nullptr;
    // Stays -1 until reread() runs, then holds the number of categories read from disk; the
    // AddCategory cases read it only after calling reread().
    qsizetype rereadCategories = -1;
    // The timer text goes to VaultFixture as the stored auto-lock setting; the auto-lock tests
    // show that "0" means auto-lock is off and "90" means it is on.
    explicit SetupFixture(const QString& profile, const QString& timer = QStringLiteral("0"))
        : VaultFixture({profile}, timer) {
        start(profile);
        // Setup is reached after a login, which decrypts the records.
        QFile json(QStringLiteral(TAVRINO_FIXTURES "/%1.json").arg(profile));
        // The fixture JSON holds the user_id, password and pin that logIn takes; if the file can't
        // be read, the object is empty and all three come back as empty strings.
        json.open(QIODevice::ReadOnly);
        const QJsonObject login = QJsonDocument::fromJson(json.readAll()).object();
        // The records are decrypted only by a login, so the setup window must be taken from the
        // window after this step and not before it.
        EXPECT_TRUE(store.logIn(login[QStringLiteral("user_id")].toString(),
                                login[QStringLiteral("password")].toString(),
                                login[QStringLiteral("pin")].toString()));
        setup = window->setupWindow();
        // The window is shown so that the isVisible checks and the keyboard and focus tests act on
        // a real on-screen window.
        setup->show();
    }
    // Triggers the action registered under this key, as a toolbar press would; the keys differ
    // from the captions, since "Add" shows as "New" and "Close" as "Exit".
    void click(const char* key) { setup->trigger(QString::fromLatin1(key)); }
    // Reads the enabled state of the action with this key; the tests use it to check which toolbar
    // buttons a dirty or clean form allows.
    bool enabled(const char* key) const {
        return setup->action(QString::fromLatin1(key))->isEnabled();
    }
    // Builds a new Profile, ErrorLog, TextCipher and ProfileStore on the same db folder and reads
    // the file, so its result reflects only what was written to disk.
    SecuritySettings reread() {
        Profile p;
        ErrorLog l;
        TextCipher c;
        ProfileStore s(p, l, c, clock);
        s.setDatabaseFolder(dir.filePath(QStringLiteral("db")));
        // Takes the open profile's current file name, so a reread follows a profile that has been
        // renamed, for example from .dat to .sealed.
        p.ProfileFileName = profile.ProfileFileName;
        s.read(true, true);
        // Recorded so that tests can compare the category count on disk with the count shown in
        // the list.
        rereadCategories = p.Categories.count();
        return p.Security;
    }
};

// A freshly opened setup window must show the security page filled from the stored profile, with
// nothing dirty.
TEST(Setup, OpensOnTheSecurityPageWithTheStoredValues) {
    SetupFixture f(QStringLiteral("Big"));
    SetupWindow& s = *f.setup;
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Setup"));
    EXPECT_TRUE(named<QFrame>(&s, QStringLiteral("Security Options"))->isVisible());
    EXPECT_FALSE(named<QFrame>(&s, QStringLiteral("Category"))->isVisible());
    // With no edits yet, Add, Delete, Save and Cancel must be disabled; Close is the only action
    // this test expects to be enabled.
    for (const char* key : {"Add", "Delete", "Save", "Cancel"})
        EXPECT_FALSE(f.enabled(key)) << key;
    EXPECT_TRUE(f.enabled("Close"));
    EXPECT_TRUE(named<QRadioButton>(&s, QStringLiteral("User ID and Password"))->isChecked());
    EXPECT_EQ(named<QLineEdit>(&s, QStringLiteral("User ID"))->text(), QStringLiteral("bulk"));
    EXPECT_EQ(named<QLineEdit>(&s, QStringLiteral("PIN Number"))->text(), QStringLiteral("0000"));
    // Both password boxes show the mask and not the stored password; the mask_in_both case below
    // shows that a mask in both boxes passes the checks, so an untouched form saves without losing
    // the password.
    EXPECT_EQ(named<QLineEdit>(&s, QStringLiteral("Password"))->text(), QStringLiteral("**********"));
    EXPECT_EQ(named<QLineEdit>(&s, QStringLiteral("Confirm Password"))->text(), QStringLiteral("**********"));
    EXPECT_EQ(question(&s, 2)->text(), QStringLiteral("Q three"));
    EXPECT_TRUE(named<QRadioButton>(&s, QStringLiteral("All Answers"))->isChecked());
    EXPECT_FALSE(s.isDirty());
    QStringList captions;
    // Separators are skipped so that only the button captions are compared, and in their toolbar
    // order.
    for (QAction* a : only<QToolBar>(&s)->actions())
        if (!a->isSeparator()) captions << a->text();
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("New"), QStringLiteral("Delete"), QStringLiteral("Save"),
                           QStringLiteral("Cancel"), QStringLiteral("Options"),
                           QStringLiteral("Category"), QStringLiteral("About"),
                           QStringLiteral("Profile"), QStringLiteral("Exit")}));
    // The "Close" action carries the caption "Exit" in the list above, while its tooltip names the
    // function it closes.
    EXPECT_EQ(s.action(QStringLiteral("Close"))->toolTip(), QStringLiteral("Close Setup Function"));
}

// The toolbar by keyboard alone, and one size whichever page shows.
TEST(Setup, ToolbarByKeyboardAndOneSizeForEveryPage) {
    SetupFixture f(QStringLiteral("Work"));
    SetupWindow& s = *f.setup;
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    // The size is taken once, after showing; every page switch in the loop must leave it exactly
    // the same.
    const QSize size = s.size();
    auto* scroll = only<QScrollArea>(&s);
    // The loop returns to Security between the other pages, so each page is reached from the
    // security page as well as from another page.
    for (const char* key : {"Category", "Security", "Profile", "Security", "About", "Security"}) {
        f.click(key);
        // processEvents lets the layout and the scroll bars settle before their size and
        // visibility are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(s.size(), size) << key;
        // Where the screen has room, no page needs to scroll.
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << key;
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << key;
    }

    QSet<QString> reached;
    // Sixty Tab presses are taken as enough to go round the whole window; the accessible name of
    // every widget that got focus on the way is collected.
    for (int i = 0; i < 60; ++i) {
        reached.insert(QApplication::focusWidget()->accessibleName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const char* caption : {"Options", "Category", "About", "Profile", "Exit"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(caption))) << caption;

    auto* toolbar = only<QToolBar>(&s);
    auto* exit = toolbar->widgetForAction(s.action(QStringLiteral("Close")));
    // The ampersand makes Alt+X the shortcut for Exit; the streamed text names that key in the
    // failure output.
    EXPECT_EQ(static_cast<QToolButton*>(exit)->text(), QStringLiteral("E&xit")) << "Alt+X";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    // qWaitFor polls for up to 1000 ms, because an Alt shortcut switches the page through queued
    // events and not at once.
    auto pageShows = [&](const char* page) {
        return QTest::qWaitFor(
            [&] { return named<QFrame>(&s, QString::fromLatin1(page))->isVisible(); }, 1000);
    };
    EXPECT_TRUE(pageShows("Category")) << "Ca&tegory";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(pageShows("User Profile")) << "P&rofile";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(pageShows("Security Options")) << "&Options";
    // No two controls share an Alt key: a shared one only moves the focus.
    QMap<QChar, QStringList> keys;
    // Each mnemonic letter is lowercased and mapped to the texts that use it; a trailing '&' has
    // no letter after it and is skipped. Any letter with two texts fails below.
    for (QAbstractButton* b : s.findChildren<QAbstractButton*>()) {
        const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < b->text().size()) keys[b->text()[amp + 1].toLower()] << b->text();
    }
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(QLatin1Char(' ')).toStdString();

    QLineEdit* userId = named<QLineEdit>(&s, QStringLiteral("User ID"));
    userId->setFocus();
    f.type(userId, QStringLiteral("alice2"));
    // With an unsaved edit, the first Escape only reverts the field to its stored value and keeps
    // the window open.
    QTest::keyClick(userId, Qt::Key_Escape);
    EXPECT_EQ(userId->text(), QStringLiteral("alice")) << "Escape first cancels";
    EXPECT_TRUE(s.isVisible());
    f.type(userId, QStringLiteral("alice3"));
    // Ctrl+S saves from inside a line edit, and reread() proves the new user ID reached the file.
    QTest::keyClick(userId, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(s.isDirty()) << "Ctrl+S saved";
    EXPECT_EQ(f.reread().UserId, QStringLiteral("alice3"));
    // With nothing left unsaved, the same Escape now closes the window.
    QTest::keyClick(userId, Qt::Key_Escape);
    EXPECT_FALSE(s.isVisible()) << "then closes";
}

// The open profile sealed and unsealed from the profiles page, each after
// a warning and the login asked again; a new profile created sealed.
TEST(Setup, SealAndUnsealTheOpenProfileAfterItsLogin) {
    SetupFixture f(QStringLiteral("Home"));
    SetupWindow& s = *f.setup;
    f.click("Profile");
    // The profiles page is looked up by type so that its askLogin hook can be replaced before any
    // button is pressed.
    auto* page = s.findChild<ProfilesPage*>();
    ASSERT_NE(page, nullptr);
    QString typedPassword = QStringLiteral("wrong");
    int asked = 0;
    // Counts each login request and answers it with only a password filled in; every request in
    // this test is expected in mode 1.
    page->askLogin = [&](int mode, const QString&) {
        ++asked;
        EXPECT_EQ(mode, 1);
        return std::optional<TypedLogin>(TypedLogin{{}, typedPassword, {}});
    };
    auto* seal = named<QPushButton>(&s, QStringLiteral("Seal this profile"));
    auto* unseal = named<QPushButton>(&s, QStringLiteral("Unseal"));
    EXPECT_TRUE(seal->isVisible());
    EXPECT_FALSE(unseal->isVisible());
    // The file's bytes are kept so that the failed attempt below can be shown to leave the file
    // unchanged byte for byte.
    const QByteArray original = readFile(f.dbPath(QStringLiteral("Home.dat")));

    // A "No" to the warning must end the seal before any login is asked for.
    f.messages.answers = {MsgAnswer::No};
    seal->click();
    EXPECT_EQ(asked, 0) << "the warning declined: nothing asked";
    EXPECT_TRUE(f.messages.texts().first().contains(QStringLiteral("Windows version")));
    f.messages.answers = {MsgAnswer::Yes};
    // A "Yes" leads to the login, but with the wrong password nothing on disk changes.
    seal->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(readFile(f.dbPath(QStringLiteral("Home.dat"))), original) << "a wrong login changes nothing";

    // The password is accepted with spaces around it; the unseal below then finds "QUILT" stored
    // in the profile.
    typedPassword = QStringLiteral(" QUILT ");
    f.messages.answers = {MsgAnswer::Yes};
    f.messages.shown.clear();
    seal->click();
    EXPECT_FALSE(QFile::exists(f.dbPath(QStringLiteral("Home.dat"))));
    // Sealing removes the .dat file, writes a .sealed file that starts with the header line
    // checked here, and moves the open profile to the new name.
    EXPECT_TRUE(readFile(f.dbPath(QStringLiteral("Home.sealed"))).startsWith("TAVRINO-SEALED 1\n"));
    EXPECT_EQ(f.profile.ProfileFileName, QStringLiteral("Home.sealed"));
    EXPECT_TRUE(unseal->isVisible());
    EXPECT_FALSE(seal->isVisible());

    f.messages.answers = {MsgAnswer::Yes};
    // Unsealing again asks for the login, which now gets the right password, and after a "Yes" it
    // restores the .dat file and removes the .sealed one.
    unseal->click();
    EXPECT_TRUE(QFile::exists(f.dbPath(QStringLiteral("Home.dat"))));
    EXPECT_FALSE(QFile::exists(f.dbPath(QStringLiteral("Home.sealed"))));
    // A separate reader proves that the unsealed file loads as an ordinary profile and keeps its
    // password.
    Profile back;
    ErrorLog log{&f.clock};
    TextCipher cipher{&log, &f.messages};
    ProfileStore reader(back, log, cipher, f.clock);
    reader.setDatabaseFolder(f.dir.filePath(QStringLiteral("db")));
    back.ProfileFileName = QStringLiteral("Home.dat");
    reader.read(true, true);
    ASSERT_TRUE(back.ProfileLoaded);
    EXPECT_EQ(back.Security.Password, QStringLiteral("QUILT"));

    // The new profile is named, the warning is answered "Yes", and Save writes only a .sealed
    // file, never a .dat file.
    named<QPushButton>(&s, QStringLiteral("Create sealed profile"))->click();
    f.type(named<QLineEdit>(&s, QStringLiteral("New Profile Name")), QStringLiteral("Safe"));
    f.messages.answers = {MsgAnswer::Yes};
    f.click("Save");
    EXPECT_TRUE(QFile::exists(f.dbPath(QStringLiteral("Safe.sealed"))));
    EXPECT_FALSE(QFile::exists(f.dbPath(QStringLiteral("Safe.dat"))));
}

TEST(Setup, PagesSwitchFreelyUntilTheSecurityPageChanges) {
    SetupFixture f(QStringLiteral("Work"));
    SetupWindow& s = *f.setup;
    // While nothing is dirty, every page can be reached in turn without a single message being
    // shown.
    for (const char* key : {"Security", "Category", "Profile", "About"})
        f.click(key);
    EXPECT_TRUE(named<QFrame>(&s, QStringLiteral("About"))->isVisible());
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("version"))->text(), QStringLiteral("Version 3.0"));
    EXPECT_TRUE(f.messages.shown.isEmpty());

    f.click("Security");
    // One edit on the security page makes the window dirty and enables Save.
    f.type(named<QLineEdit>(&s, QStringLiteral("User ID")), QStringLiteral("alicex"));
    EXPECT_TRUE(s.isDirty());
    EXPECT_TRUE(f.enabled("Save"));
    // The switch is refused with one warning and the security page stays in front.
    f.click("Category");
    EXPECT_EQ(f.messages.texts(), QStringList{Unsaved});
    EXPECT_EQ(f.messages.shown[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(named<QFrame>(&s, QStringLiteral("Security Options"))->isVisible());
    // Exit is blocked by the same unsaved-changes rule as a page switch.
    f.click("Close");
    EXPECT_TRUE(s.isVisible()) << "Exit is refused too";

    // Cancel restores the stored values and clears the dirty state, after which both a page switch
    // and Close work again.
    f.click("Cancel");
    EXPECT_EQ(named<QLineEdit>(&s, QStringLiteral("User ID"))->text(), QStringLiteral("alice"));
    EXPECT_FALSE(s.isDirty());
    f.click("Category");
    EXPECT_TRUE(named<QFrame>(&s, QStringLiteral("Category"))->isVisible());
    f.click("Close");
    EXPECT_FALSE(s.isVisible());
}

TEST(Setup, AddingACategoryDoesNotBlockPageSwitches) {
    SetupFixture f(QStringLiteral("Work"));
    SetupWindow& s = *f.setup;
    // A half-typed new category does not count as unsaved: switching away shows no warning, and
    // coming back finds the text still in its box.
    f.click("Category");
    f.click("Add");
    f.type(named<QLineEdit>(&s, QStringLiteral("New Category")), QStringLiteral("Half typed"));
    f.click("Profile");
    EXPECT_TRUE(f.messages.shown.isEmpty());
    EXPECT_TRUE(named<QFrame>(&s, QStringLiteral("User Profile"))->isVisible());
    f.click("Category");
    EXPECT_TRUE(named<QLineEdit>(&s, QStringLiteral("New Category"))->isVisible());
    EXPECT_EQ(named<QLineEdit>(&s, QStringLiteral("New Category"))->text(), QStringLiteral("Half typed"));
}

// what becomes the test name suffix, form is the input, and message is the exact text expected,
// where an empty string means the form passes.
struct CheckCase {
    const char* what;
    SecurityForm form;
    const char* message;
};

class SecurityChecks : public ::testing::TestWithParam<CheckCase> {};

// securityCheckMessage returns a single message for the whole form, or an empty one when every
// check passes.
TEST_P(SecurityChecks, ReportInTheirOrder) {
    EXPECT_EQ(securityCheckMessage(GetParam().form), QString::fromLatin1(GetParam().message));
}

// The arguments go into the braces in SecurityForm's member order: mode, password, confirm, user
// ID, PIN, questions, answers and the number of answers required.
SecurityForm form(int mode, const char* password, const char* confirm, const char* user,
                  const char* pin, QStringList questions, QStringList answers, int required) {
    return {mode,
            QString::fromLatin1(password),
            QString::fromLatin1(confirm),
            QString::fromLatin1(user),
            QString::fromLatin1(pin),
            questions,
            answers,
            required};
}

// Three rows with only the first filled in, which gives exactly one complete question and answer
// pair.
const QStringList OneQ{QStringLiteral("Q"), QString(), QString()};
const QStringList OneA{QStringLiteral("A"), QString(), QString()};

// As the cases show, mode 2 also checks the user ID (a single space counts as missing) and mode 3
// also checks the PIN; a password against the mask fails while the mask in both boxes passes; a
// question or answer standing alone is reported before the count; a count of 1 reads "question", 2
// reads "questions", and 3 needs all of them. The leading spaces in the messages are part of the
// expected text.
INSTANTIATE_TEST_SUITE_P(
    Table, SecurityChecks,
    ::testing::Values(
        CheckCase{"both_passwords_empty", form(1, "", "", "", "", OneQ, OneA, 1),
                  " Specify correct password!"},
        CheckCase{"user_id_missing", form(2, "pw", "pw", " ", "", OneQ, OneA, 1),
                  " Specify correct UserID!"},
        CheckCase{"pin_missing", form(3, "pw", "pw", "me", "", OneQ, OneA, 1),
                  " Specify correct PIN Number!"},
        CheckCase{"only_the_last_credential_check_speaks",
                  form(3, "pw", "px", "", "", OneQ, OneA, 1), "  Password does not match!"},
        CheckCase{"password_typed_once_against_the_mask",
                  form(1, "new", "**********", "", "", OneQ, OneA, 1),
                  "  Password does not match!"},
        CheckCase{"mask_in_both", form(1, "**********", "**********", "", "", OneQ, OneA, 1), ""},
        CheckCase{"question_without_answer",
                  form(1, "p", "p", "", "", OneQ, {QString(), QString(), QString()}, 1),
                  "Question or Answer cannot be blank!"},
        CheckCase{"answer_without_question",
                  form(1, "p", "p", "", "", {QString(), QString(), QString()}, OneA, 1),
                  "Question or Answer cannot be blank!"},
        CheckCase{"no_question",
                  form(1, "p", "p", "", "", {QString(), QString(), QString()},
                       {QString(), QString(), QString()}, 3),
                  "There must be at least 1 question and answer!"},
        CheckCase{"two_required_one_given", form(1, "p", "p", "", "", OneQ, OneA, 2),
                  "There must be at least 2 questions and answers!"},
        CheckCase{"all_required_one_given", form(1, "p", "p", "", "", OneQ, OneA, 3),
                  "All Answers needs all 3 questions and answers!"},
        CheckCase{"all_required_all_given",
                  form(1, "p", "p", "", "",
                       {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3")},
                       {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}, 3),
                  ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Setup, SaveKeepsTheMaskedPasswordAndCompactsQuestions) {
    SetupFixture f(QStringLiteral("Work"));
    SetupWindow& s = *f.setup;
    f.type(named<QLineEdit>(&s, QStringLiteral("User ID")), QStringLiteral("alice2"));
    // Emptying both boxes of row 1 leaves an empty pair, which the checks allow and the save
    // drops.
    question(&s, 1)->clear();
    answerBox(&s, 1)->clear();
    f.click("Save");
    EXPECT_TRUE(f.messages.shown.isEmpty())
        << f.messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(s.isDirty());
    EXPECT_FALSE(f.enabled("Save"));
    const SecuritySettings stored = f.reread();
    EXPECT_EQ(stored.UserId, QStringLiteral("alice2"));
    // The password boxes still show the mask, and saving them keeps the stored password.
    EXPECT_EQ(stored.Password, QStringLiteral("S3cret pass")) << "the mask keeps the password";
    ASSERT_EQ(stored.Questions.count(), 2);
    // Items are counted from 1, so item 2 is the second stored question, which came from row 2
    // before the empty row was dropped.
    EXPECT_EQ(stored.Questions.item(2), QStringLiteral("5|Favourite city?|Zürich"));

    // Cancel reloads the form from the stored settings, so the compacted order appears in the
    // boxes.
    f.click("Cancel"); // shows the stored settings again
    EXPECT_EQ(question(&s, 1)->text(), QStringLiteral("Favourite city?"))
        << "rows 0 and 2 come back in 0 and 1";
    EXPECT_TRUE(question(&s, 2)->text().isEmpty());
}

// The default question is pointed out before a Save could be refused for
// it; a profile with questions of its own says nothing.
TEST(Setup, TheDefaultQuestionIsMarkedBeforeSave) {
    SetupFixture home(QStringLiteral("Home"));
    // The note is found by its accessible name and must be on screen when setup opens, before any
    // save is tried.
    auto* note = named<QLabel>(home.setup, QStringLiteral("Default question"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Question 1 is still the default one")));
    // A second fixture over the Work profile, whose questions are its own, must keep the note
    // hidden.
    SetupFixture work(QStringLiteral("Work"));
    EXPECT_FALSE(named<QLabel>(work.setup, QStringLiteral("Default question"))->isVisible());
}

// How much history the profile keeps is set for every workstation: the
// next save writes it into the history file.
TEST(Setup, HistoryRulesGoIntoTheProfilesHistory) {
    SetupFixture f(QStringLiteral("Work"));
    SetupWindow& s = *f.setup;
    auto* versions = named<QSpinBox>(&s, QStringLiteral("Earlier versions kept"));
    auto* days = named<QSpinBox>(&s, QStringLiteral("Days earlier versions are kept"));
    // The spin boxes start from the profile's history rules; changing them alone is enough to
    // enable Save.
    EXPECT_EQ(versions->value(), 10);
    EXPECT_EQ(days->value(), 365);
    versions->setValue(3);
    days->setValue(30);
    EXPECT_TRUE(f.enabled("Save"));
    f.click("Save");
    EXPECT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join(QLatin1Char('|')).toStdString();

    // A separate HistoryKeeper reads the rules from the profile path, so they are checked as saved
    // and not as held by the window.
    HistoryKeeper elsewhere{f.cipher, f.clock};
    const HistoryRules rules = elsewhere.rules(f.profile.ProfilePath);
    EXPECT_EQ(rules.maxVersions, 3);
    EXPECT_EQ(rules.maxAgeDays, 30);
    // The bin days have no box on this page and read back as 90 after the save.
    EXPECT_EQ(rules.binDays, 90);
}

// A password of one's own needs a question of one's own: the default one's
// answer is known to everybody.
TEST(Setup, NewPasswordTypedTwiceIsStoredWithAQuestionOfOnesOwn) {
    SetupFixture f(QStringLiteral("Home"));
    SetupWindow& s = *f.setup;
    f.type(named<QLineEdit>(&s, QStringLiteral("Password")), QStringLiteral("n3w pass"));
    // The confirmation has spaces around it and still matches; the stored password below has none.
    f.type(named<QLineEdit>(&s, QStringLiteral("Confirm Password")), QStringLiteral(" n3w pass "));
    // This radio button sets login mode 2, which the second save stores.
    named<QRadioButton>(&s, QStringLiteral("User ID and Password"))->click();
    f.click("Save");
    // Save is refused while question 1 is still the default one, even though both passwords match.
    EXPECT_EQ(f.messages.texts(),
              QStringList{QStringLiteral(
                  "The secret question is still the default one, and everybody knows its "
                  "answer: with it anybody could open this profile by LOST.\r\nPlease enter a "
                  "question and an answer of your own.")});
    // The profile keeps its old password, proving the refused save wrote nothing.
    EXPECT_EQ(f.reread().Password, QStringLiteral("QUILT")) << "nothing saved";

    f.messages.shown.clear();
    // With a question and answer of the user's own in row 0, the same save goes through without
    // any message.
    f.type(question(&s, 0), QStringLiteral("First pet"));
    f.type(answerBox(&s, 0), QStringLiteral("Rex"));
    f.click("Save");
    EXPECT_TRUE(f.messages.shown.isEmpty());
    const SecuritySettings stored = f.reread();
    EXPECT_EQ(stored.Password, QStringLiteral("n3w pass"));
    EXPECT_EQ(stored.LoginMode, 2);
}

TEST(Setup, AutoLockSettingFollowsTheCheckBoxAndSlider) {
    SetupFixture f(QStringLiteral("Home"));
    SetupWindow& s = *f.setup;
    EXPECT_FALSE(only<QCheckBox>(&s)->isChecked());
    EXPECT_FALSE(named<QSlider>(&s, QStringLiteral("Auto lock minutes"))->isVisible());
    EXPECT_EQ(only<QCheckBox>(&s)->text(), QStringLiteral("Auto lock after time expires"));
    // Ticking the check box shows the slider, and while setup is open the lock controller stays
    // stopped.
    only<QCheckBox>(&s)->click();
    EXPECT_TRUE(named<QSlider>(&s, QStringLiteral("Auto lock minutes"))->isVisible());
    EXPECT_FALSE(f.window->lockController().isRunning()) << "no auto-lock while setup is open";
    named<QSlider>(&s, QStringLiteral("Auto lock minutes"))->setValue(20);
    // setValue does not emit sliderReleased, and the caption only changes on a release, so the
    // signal is emitted here by hand.
    emit named<QSlider>(&s, QStringLiteral("Auto lock minutes"))->sliderReleased();
    EXPECT_EQ(only<QCheckBox>(&s)->text(), QStringLiteral("Auto lock after 20 minutes"));
    f.click("Save");
    QString timer;
    // Save writes the minutes to the Timer setting and into the session.
    f.settings.ReadSetting(QStringLiteral("Timer"), timer);
    EXPECT_EQ(timer, QStringLiteral("20"));
    EXPECT_EQ(f.session.autoLockMinutes, 20);

    // Unticking and saving stores "0" in the setting and -1 in the session.
    only<QCheckBox>(&s)->click();
    f.click("Save");
    f.settings.ReadSetting(QStringLiteral("Timer"), timer);
    EXPECT_EQ(timer, QStringLiteral("0"));
    EXPECT_EQ(f.session.autoLockMinutes, -1);
}

TEST(Setup, StoredTimeOutsideTheSliderComesInAtTheNearestEnd) {
    // A stored 90 lies above the slider's range, so the slider, the session and the caption all
    // use 60 instead.
    SetupFixture f(QStringLiteral("Home"), QStringLiteral("90"));
    EXPECT_TRUE(only<QCheckBox>(f.setup)->isChecked());
    EXPECT_EQ(named<QSlider>(f.setup, QStringLiteral("Auto lock minutes"))->value(), 60);
    EXPECT_EQ(f.session.autoLockMinutes, 60);
    EXPECT_EQ(only<QCheckBox>(f.setup)->text(), QStringLiteral("Auto lock after 60 minutes"));
}

// Setup holds the idle timer while open; closing it runs the timer again
// only where auto-lock is on as saved then (switched off: never a lock).
TEST(Setup, LockTimerIsHeldWhileOpenAndFollowsTheSavedSettingAfter) {
    // Each pass builds a new fixture with a 5-minute timer, so the auto-lock setting saved in one
    // pass does not carry over to the next.
    for (const bool switchOff : {false, true}) {
        VaultFixture f({QStringLiteral("Work")}, QStringLiteral("5"));
        VaultWindow& w = f.loginWork();
        ASSERT_TRUE(w.lockController().isRunning());
        SetupWindow& setup = *w.setupWindow();
        setup.show();
        // Showing the setup window stops the lock controller that the login started.
        EXPECT_FALSE(w.lockController().isRunning());
        if (switchOff) {
            only<QCheckBox>(&setup)->click();
            setup.trigger(QStringLiteral("Save"));
        }
        // Closing restarts the controller only when auto-lock is still on in the saved settings.
        setup.trigger(QStringLiteral("Close"));
        EXPECT_EQ(w.lockController().isRunning(), !switchOff);
        // A day later checkIdle locks the vault when auto-lock is on, which clears loginOk; with
        // it switched off the login stays valid.
        f.clock.time = f.clock.time.addDays(1);
        w.lockController().checkIdle();
        EXPECT_EQ(f.session.loginOk, switchOff) << "a day idle; auto-lock off: " << switchOff;
    }
}

// typed goes straight into the box; message is the expected text, or empty for none; stored is the
// expected category name, or empty when nothing may be saved.
struct CategoryCase {
    const char* typed;
    const char* message;
    const char* stored;
};

class AddCategory : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(AddCategory, RefusesBlankDuplicateAndSeparator) {
    const CategoryCase& c = GetParam();
    SetupFixture f(QStringLiteral("Work"));
    SetupWindow& s = *f.setup;
    f.click("Category");
    f.click("Add");
    // setText sets the whole value at once, so the surrounding spaces in a case reach the Save
    // exactly as written.
    named<QLineEdit>(&s, QStringLiteral("New Category"))->setText(QString::fromUtf8(c.typed));
    const QByteArray before = readFile(f.dbPath(QStringLiteral("Work.dat")));
    f.click("Save");
    // An empty expected message means no message box at all, and not one with empty text.
    EXPECT_EQ(f.messages.texts(),
              c.message[0] ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
    EXPECT_FALSE(named<QLineEdit>(&s, QStringLiteral("New Category"))->isVisible()) << "the page returns to its list";
    EXPECT_EQ(named<QListWidget>(&s, QStringLiteral("Categories"))->currentRow(), -1);
    // Work starts with three categories, so a new one is item 4; the leading spaces are trimmed
    // from the stored name, the list grows to 4 and the file agrees.
    if (c.stored[0]) {
        EXPECT_EQ(f.profile.Categories.item(4),
                  QStringLiteral("3|") + QString::fromLatin1(c.stored));
        EXPECT_EQ(named<QListWidget>(&s, QStringLiteral("Categories"))->count(), 4);
        f.reread();
        EXPECT_EQ(f.rereadCategories, 4);
    } else {
        // A refused name leaves three entries in the list and the database file byte for byte as
        // it was.
        EXPECT_EQ(named<QListWidget>(&s, QStringLiteral("Categories"))->count(), 3);
        EXPECT_EQ(readFile(f.dbPath(QStringLiteral("Work.dat"))), before);
    }
}

// "bANK" is refused like "Bank", so the duplicate check ignores case; a name of only spaces counts
// as blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddCategory,
    ::testing::Values(CategoryCase{"  Travel  ", "", "Travel"},
                      CategoryCase{"   ", "You have not specified a Category!", ""},
                      CategoryCase{"Bank", "This Category already exists!", ""},
                      CategoryCase{"bANK", "This Category already exists!", ""},
                      CategoryCase{"A|B", "A Category can not contain the character \"|\"!", ""}));

TEST(Setup, DeletingCategories) {
    SetupFixture f(QStringLiteral("Work"));
    SetupWindow& s = *f.setup;
    f.click("Category");
    const QByteArray before = readFile(f.dbPath(QStringLiteral("Work.dat")));
    f.messages.answers = {MsgAnswer::Yes};
    // With no row selected, Delete still asks for confirmation, with the No button as default, yet
    // it writes nothing.
    f.click("Delete");
    EXPECT_EQ(f.messages.shown[0].text,
              QStringLiteral("Are you sure you wish to delete this entry?"));
    EXPECT_EQ(f.messages.shown[0].title, QStringLiteral("Delete entry"));
    EXPECT_EQ(f.messages.shown[0].defaultButton, 2);
    EXPECT_EQ(readFile(f.dbPath(QStringLiteral("Work.dat"))), before)
        << "nothing selected: nothing written";

    // Row 1 is the middle category, so Bank and Mail remain in their order afterwards.
    named<QListWidget>(&s, QStringLiteral("Categories"))->setCurrentRow(1); // Web
    f.messages.answers = {MsgAnswer::Yes};
    f.click("Delete");
    EXPECT_EQ(f.profile.Categories.lines(),
              QStringList({QStringLiteral("3|Bank"), QStringLiteral("3|Mail")}));
    EXPECT_EQ(named<QListWidget>(&s, QStringLiteral("Categories"))->count(), 2);
    // Deleting a category removes no records: all 12 of them remain.
    EXPECT_EQ(f.profile.Records.count(), 12) << "records keep their category text";
    EXPECT_NE(readFile(f.dbPath(QStringLiteral("Work.dat"))), before);
}

TEST(Setup, ProfilesAreCreatedAndDeleted) {
    SetupFixture f(QStringLiteral("Work"));
    SetupWindow& s = *f.setup;
    f.click("Profile");
    // Only the open profile exists at first; Add opens the name box and Save creates the new .dat
    // file while the open profile stays the same.
    EXPECT_EQ(named<QComboBox>(&s, QStringLiteral("Profiles"))->count(), 1);
    f.click("Add");
    EXPECT_TRUE(named<QLineEdit>(&s, QStringLiteral("New Profile Name"))->isVisible());
    f.type(named<QLineEdit>(&s, QStringLiteral("New Profile Name")), QStringLiteral("Travel"));
    f.click("Save");
    EXPECT_EQ(named<QComboBox>(&s, QStringLiteral("Profiles"))->count(), 2);
    EXPECT_FALSE(named<QLineEdit>(&s, QStringLiteral("New Profile Name"))->isVisible());
    EXPECT_TRUE(QFile::exists(f.dbPath(QStringLiteral("Travel.dat"))));
    EXPECT_EQ(f.profile.ProfileFileName, QStringLiteral("Work.dat")) << "the open profile stays";

    // A second profile with the same name is refused with a message.
    f.click("Add");
    f.type(named<QLineEdit>(&s, QStringLiteral("New Profile Name")), QStringLiteral("Travel"));
    f.click("Save");
    EXPECT_EQ(f.messages.texts().last(),
              QStringLiteral("This profile already exists. Please choose another name!"));

    // The open profile can't be deleted even after a "Yes"; the other profile's file is removed
    // and the combo box shrinks back to one entry.
    named<QComboBox>(&s, QStringLiteral("Profiles"))->setCurrentText(QStringLiteral("Work"));
    f.messages.answers = {MsgAnswer::Yes};
    f.click("Delete");
    EXPECT_EQ(f.messages.texts().last(),
              QStringLiteral("You can not delete your currently opened Profile!"));
    named<QComboBox>(&s, QStringLiteral("Profiles"))->setCurrentText(QStringLiteral("Travel"));
    f.messages.answers = {MsgAnswer::Yes};
    f.click("Delete");
    EXPECT_FALSE(QFile::exists(f.dbPath(QStringLiteral("Travel.dat"))));
    EXPECT_EQ(named<QComboBox>(&s, QStringLiteral("Profiles"))->count(), 1);
}

// Every script users type comes back from the printed page; a character no
// font can draw prints as its code, and the user is told first.
TEST(Setup, PrintListKeepsEveryScriptAndMarksWhatNoFontDraws) {
    SetupFixture f(QStringLiteral("Home"));
    const QStringList texts{QStringLiteral("Ελληνικά"), QStringLiteral("Кириллица"),
                            QStringLiteral("東京"),     QStringLiteral("한국어"),
                            QStringLiteral("カタカナ"), QStringLiteral("Ærø Straße")};
    int n = 0;
    // The records are added only to the profile in memory, each with its text as both description
    // and password, so every script should appear twice in the output.
    for (const QString& t : texts) {
        PasswordRecord r;
        r[PasswordRecord::Description] = t;
        r[PasswordRecord::UserCode] = QStringLiteral("user%1").arg(++n);
        r[PasswordRecord::Password] = t;
        f.profile.Records.add(r.toLine());
    }
    PasswordRecord odd;
    odd[PasswordRecord::Description] = QStringLiteral("Odd");
    // This code point is expected to have no font that draws it, so it must print as its code and
    // be reported first.
    odd[PasswordRecord::Password] = QStringLiteral("a") + QChar(0x0378) + QStringLiteral("b");
    f.profile.Records.add(odd.toLine());
    const QString pdf = f.dir.filePath(QStringLiteral("scripts.pdf"));
    // The preparePrinter hook sends the output to a PDF file in the temporary folder instead of to
    // a printer.
    f.setup->preparePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    f.setup->printPasswordList();
    ASSERT_EQ(f.messages.shown.size(), 1);
    // The single message must end with the code of the character that no font could draw.
    EXPECT_TRUE(f.messages.texts().first().endsWith(QStringLiteral(": <U+0378>")))
        << f.messages.texts().first().toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& t : texts)
        EXPECT_EQ(out.count(t), 2) << t.toStdString() << "\n" << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("a<U+0378>b"))) << out.toStdString();
}

TEST(Setup, PrintListToPdfHasEveryRecordInOrder) {
    SetupFixture f(QStringLiteral("Work"));
    const QString pdf = f.dir.filePath(QStringLiteral("list.pdf"));
    f.setup->preparePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    // The list is printed by clicking the button, as a user would, and not by calling the method.
    QTest::mouseClick(named<QPushButton>(f.setup, QStringLiteral("Print List")), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(f.messages.shown.isEmpty()) << "a printout that worked says nothing";
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Tavrino User Passwords as at "))) << out.toStdString();
    for (const char* heading : {"Category", "Description", "User Code", "Password", "Notes",
                                "Expiry Date", "Web Site", "Email"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(heading))) << heading;
    EXPECT_TRUE(out.contains(QStringLiteral("Page 1")));
    // The blank description sorts last: its key starts with "|".
    const QStringList order{QStringLiteral("9 Lives Forum"), QStringLiteral("Café Crème"),
                            QStringLiteral("Credit card"),   QStringLiteral("Mailbox"),
                            QStringLiteral("Main checking"), QStringLiteral("No category entry"),
                            QStringLiteral("Old mail"),      QStringLiteral("Savings"),
                            QStringLiteral("Shop"),          QStringLiteral("Tokyo office"),
                            QStringLiteral("Webmail"),       QStringLiteral("bob")};
    qsizetype at = 0;
    for (const QString& item : order) {
        // Each item is searched from the previous item's position; a missing item returns -1,
        // which fails EXPECT_GE, and the position is then kept for the next search.
        const qsizetype found = out.indexOf(item, at);
        EXPECT_GE(found, at) << item.toStdString();
        if (found >= 0) at = found;
    }
    EXPECT_TRUE(out.contains(QStringLiteral("Pässwörd€"))) << "passwords in clear";
    if (::testing::Test::HasFailure()) std::cerr << out.toStdString();
    // The session's page counter must read 1 after this one-page list.
    EXPECT_EQ(f.session.pageNumber, 1);
}

} // namespace

namespace {

// The program's own print path on the default printer: a CUPS queue that
// writes each job to TAVRINO_PRINT_CAPTURE (tools/setup-test-printer.sh).
TEST(Setup, PrintListReachesTheDefaultPrinter) {
    const QString captureDir = qEnvironmentVariable("TAVRINO_PRINT_CAPTURE");
    // Skipped unless the environment names the folder in which the test printer queue stores its
    // jobs.
    if (captureDir.isEmpty()) GTEST_SKIP() << "no test printer (TAVRINO_PRINT_CAPTURE unset)";
    SetupFixture f(QStringLiteral("Work"));
    // Files already in the folder are listed first, so only a job that arrives after the click
    // counts.
    const QStringList before = QDir(captureDir).entryList(QDir::Files);
    QTest::mouseClick(named<QPushButton>(f.setup, QStringLiteral("Print List")), Qt::LeftButton);
    QString job;
    // Polls every 100 ms for up to 300 rounds, about 30 seconds, until a new file appears.
    for (int i = 0; i < 300 && job.isEmpty(); ++i) {
        for (const QString& name : QDir(captureDir).entryList(QDir::Files))
            if (!before.contains(name)) job = QDir(captureDir).filePath(name);
        if (job.isEmpty()) QTest::qWait(100);
    }
    ASSERT_FALSE(job.isEmpty()) << "no job reached the printer";
    QTest::qWait(300); // let the backend finish writing
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), job, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Tavrino User Passwords as at "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Main checking")));
    EXPECT_TRUE(out.contains(QStringLiteral("Page 1")));
}

} // namespace

namespace {

// With no printer the user is told, not left wondering.
// No printer: the list goes to a PDF file only its owner can read, if the
// user wants; a "No" writes nothing.
TEST(Setup, PrintListWithoutAPrinterOffersAPdf) {
    // Runs only on a machine with no default printer, where printing must offer a PDF instead.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a default printer is set up";
    SetupFixture f(QStringLiteral("Work"));
    const QString pdf = f.dir.filePath(QStringLiteral("Work passwords.pdf"));
    // The file dialog is replaced by a hook that returns a fixed path in the temporary folder.
    f.setup->choosePdfFile = [&] { return pdf; };
    // A "No" to the offer must leave no file behind.
    f.messages.answers = {MsgAnswer::No};
    f.setup->printPasswordList();
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_EQ(f.messages.shown[0].text,
              QStringLiteral("No printer is set up. Save the list as a PDF file instead?"));
    EXPECT_FALSE(QFile::exists(pdf));

    f.messages.answers = {MsgAnswer::Yes};
    f.setup->printPasswordList();
    ASSERT_TRUE(QFile::exists(pdf));
    // ReadUser and WriteUser are masked out and the remaining bits must be exactly owner read and
    // write, so no group, other or execute bit may be set.
    EXPECT_EQ(QFile::permissions(pdf) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(f.messages.shown.last().text.startsWith(QStringLiteral("The password list is in ")));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Tavrino User Passwords as at "))) << out.toStdString();
    for (const char* item : {"Main checking", "Tokyo office", "Pässwörd€"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(item))) << item;
}

} // namespace

namespace {

// The profiles page chooses the database folder: the setting follows, and
// the vault leaves the open profile of the old one.
TEST(Setup, ChoosesAnotherDatabaseFolder) {
    SetupFixture f(QStringLiteral("Home"));
    SetupWindow& s = *f.setup;
    f.click("Profile");
    // The page is looked up so that its folder chooser can be replaced before the button is
    // clicked.
    auto* page = s.findChild<ProfilesPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(named<QLabel>(&s, QStringLiteral("Database folder"))->text(),
              QStringLiteral("Database folder: ") + f.dir.filePath(QStringLiteral("db")));
    QTemporaryDir team;
    QString offered;
    // The hook records the folder offered to the user, which must be the current db folder, and
    // then picks a new empty temporary folder.
    page->chooseFolder = [&](const QString& current) {
        offered = current;
        return team.path();
    };
    named<QPushButton>(&s, QStringLiteral("Change database folder"))->click();
    EXPECT_EQ(offered, f.dir.filePath(QStringLiteral("db")));
    EXPECT_EQ(f.settings.GetDatabaseFolder(), team.path());
    EXPECT_EQ(f.messages.texts(),
              QStringList{QStringLiteral("The database folder is now %1.\r\nTavrino locks, so "
                                         "that you can open a profile there.")
                              .arg(team.path())});
    // The change is recorded in folderChanged and the setup window closes, as the message says the
    // vault locks.
    EXPECT_TRUE(s.folderChanged);
    EXPECT_FALSE(s.isVisible());

    // A folder that is not there changes nothing.
    SetupFixture g(QStringLiteral("Home"));
    g.click("Profile");
    g.setup->findChild<ProfilesPage*>()->chooseFolder = [](const QString&) {
        return QStringLiteral("/nonexistent/folder");
    };
    named<QPushButton>(g.setup, QStringLiteral("Change database folder"))->click();
    // A folder that does not exist leaves folderChanged false and the setting unchanged.
    EXPECT_FALSE(g.setup->folderChanged);
    EXPECT_EQ(g.settings.GetDatabaseFolder(), g.dir.filePath(QStringLiteral("db")));
}

// Import... reads another manager's export into the open profile, saves it
// at once and reports each row; the list shows the new records when setup
// closes. Export... writes what import reads back, for the user alone.
TEST(Setup, ImportsAndExportsRecords) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    SetupWindow& s = *w.setupWindow();
    s.show();
    s.trigger(QStringLiteral("Profile"));
    auto* page = s.findChild<ProfilesPage*>();
    ASSERT_NE(page, nullptr);
    const QString csv = f.dir.filePath(QStringLiteral("bitwarden.csv"));
    // Two rows in the export format: the first can be stored, while the second has "|" in its
    // password and must be skipped.
    writeFile(csv, "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
                   "login_password,login_totp\n"
                   "Games,,login,Chess club,,,0,https://chess.example,knight,e4e5!,\n"
                   "Games,,login,Barred,,,0,,rook,a|b,\n");
    page->chooseImportFile = [&] { return csv; };
    named<QPushButton>(&s, QStringLiteral("Import records"))->click();
    // The report gives the counts, the new category and the reason for each skipped row.
    EXPECT_EQ(f.messages.texts(),
              QStringList{QStringLiteral("Bitwarden export: 1 records added, 1 skipped.\n"
                                         "New categories: Games.\n"
                                         "row 2 (Barred): skipped, \"|\" in Password can not be stored "
                                         "in a profile")});
    EXPECT_EQ(f.profile.Records.count(), 13);
    // descriptionsOnDisk proves the import was saved to the file at once, without a Save.
    EXPECT_TRUE(descriptionsOnDisk(f).contains(QStringLiteral("Chess club"))) << "saved at once";
    f.messages.shown.clear();
    // The same file imported again adds nothing: the stored row is counted as already there and
    // the barred row is skipped again.
    named<QPushButton>(&s, QStringLiteral("Import records"))->click();
    EXPECT_TRUE(f.messages.texts().value(0).startsWith(
        QStringLiteral("Bitwarden export: 0 records added, 1 already there, 1 skipped.")));
    EXPECT_EQ(f.profile.Records.count(), 13);

    // Rows go into the profile as they are read: a file that turns out not
    // to be CSV halfway leaves the profile and its file as they were.
    const QByteArray onDisk = readFile(f.dbPath(QStringLiteral("Work.dat")));
    // The last row opens a quote that never closes, so the file fails partway through.
    writeFile(csv, "name,login_uri,login_username,login_password\n"
                   "First,https://a.example,me,pw1\n"
                   "Broken,https://b.example,me,\"pw2\n");
    f.messages.shown.clear();
    named<QPushButton>(&s, QStringLiteral("Import records"))->click();
    EXPECT_TRUE(f.messages.texts().value(0).startsWith(QStringLiteral("Nothing was imported from")));
    EXPECT_EQ(f.profile.Records.count(), 13);
    // The profile keeps 13 records and its file is unchanged byte for byte, even though the first
    // row was valid.
    EXPECT_EQ(readFile(f.dbPath(QStringLiteral("Work.dat"))), onDisk);

    const QString out = f.dir.filePath(QStringLiteral("out.csv"));
    page->chooseExportFile = [&] { return out; };
    named<QPushButton>(&s, QStringLiteral("Export records"))->click();
    // Group and other read bits must be clear on the exported file.
    EXPECT_EQ(QFileInfo(out).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions{}) << "passwords in plain text: the owner's alone";
    // Reading the export back must give all 13 records, each matching the profile's item at the
    // same position; items count from 1.
    const RecordImport back = RecordImport::read(readFile(out), QDate(2026, 12, 10));
    ASSERT_EQ(back.records.size(), 13);
    for (qsizetype i = 0; i < 13; ++i)
        EXPECT_EQ(back.records[i].toLine(), f.profile.Records.item(i + 1));
}

// A window never opens larger than its screen's room, nor outside it: at 2x
// a 1280x900 screen has 640x450 of room (the setup window wants 560x470).
TEST(ScreenFit, AWindowStaysWithinTheScreensRoom) {
    const QRect room(0, 0, 640, 450);
    // A window 470 high in a room 450 high is cut to 450, and its top is moved to 0 so it stays
    // inside.
    EXPECT_EQ(fittedGeometry(QRect(40, 20, 560, 470), room), QRect(40, 0, 560, 450));
    // A window larger than the room in both directions becomes exactly the room.
    EXPECT_EQ(fittedGeometry(QRect(0, 0, 760, 520), room), QRect(0, 0, 640, 450));
    // A window that already fits keeps its geometry unchanged.
    EXPECT_EQ(fittedGeometry(QRect(300, 300, 200, 100), room), QRect(300, 300, 200, 100));
    // The right edge at 800 is past 640, so x becomes 640 - 200 = 440; the bottom at 500 is past
    // 450, so y becomes 450 - 100 = 350.
    EXPECT_EQ(fittedGeometry(QRect(600, 400, 200, 100), room), QRect(440, 350, 200, 100));
    // On a room that starts at (100, 30), a window with a negative origin is moved to the room's
    // top-left corner and keeps its size.
    EXPECT_EQ(fittedGeometry(QRect(-50, -10, 200, 100), QRect(100, 30, 640, 450)),
              QRect(100, 30, 200, 100)) << "a second screen's room";
}

} // namespace
