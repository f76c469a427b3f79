/*
 * Tests the history of records in the vault window: bringing back an earlier version, bringing
 * back or purging a record from the deleted bin, and reading a history written by a second process
 * that the live view reloads. HistoryScript replaces the HistoryViews runDialog hook. Each dialog
 * the window opens is shown, its rows and its Password field are captured, and then the scripted
 * act answers it. Each test sets act before the command that opens the dialog, and clears listed
 * before opening another dialog, because rows keep being appended.
 */
#include "vault_fixture.h"

#include "store/record_history.h"
#include "ui/vault/history_views.h"
#include "ui/vault/record_history_dialog.h"
#include "support/child_process.h"
#include "support/record_line.h"
#include "ui/common/profile_watch.h"

#include <QListWidget>
#include <QTreeWidget>

using namespace tavrino;
using namespace tavrino::test;

namespace {

// The window's history views answer as a user would, through the dialogs'
// own controls; what each dialog showed is kept for the test to look at.
struct HistoryScript {
    // Called after capture; if it is left empty when a dialog opens, calling the std::function
    // throws std::bad_function_call.
    std::function<void(QDialog&)> act;
    QStringList listed;      // the rows the dialog listed
    // Captured before act runs, so it describes the dialog as it opened, not after a button was
    // pressed.
    bool passwordMasked = false;
    QString passwordShown;

    void install(VaultWindow& w) {
        // The lambda captures this, so the script must outlive every dialog the window opens; each
        // test keeps it on its stack until it ends.
        w.findChild<HistoryViews*>()->runDialog = [this](QDialog& dialog) {
            dialog.show();
            if (auto* list = dialog.findChild<QListWidget*>())
                for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
            // A tree row is captured as column 0, a space, then column 2; the bin test checks that
            // such a row starts with "Mailbox ".
            if (auto* tree = dialog.findChild<QTreeWidget*>())
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    listed << tree->topLevelItem(i)->text(0) + QLatin1Char(' ') + tree->topLevelItem(i)->text(2);
            QLineEdit* password = named<QLineEdit>(&dialog, QStringLiteral("Password"));
            passwordMasked = password->echoMode() == QLineEdit::Password;
            passwordShown = password->text();
            act(dialog);
            // Returning the dialog's result lets the views branch on accept or reject as they
            // would after exec().
            return dialog.result();
        };
    }
    // ASSERT_* here returns only from click; the test is marked failed but carries on after the
    // dialog.
    static void click(QDialog& dialog, const char* name) {
        QPushButton* b = named<QPushButton>(&dialog, QString::fromUtf8(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }
};

TEST(VaultHistory, AnEarlierVersionOfTheRecordIsRestoredFromItsHistory) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    // The save gives record 5 its first history entry, the version holding "m@il".
    f.openRecord(5);
    f.type(f.box("Password/PIN"), QStringLiteral("n3w"));
    f.type(f.box("Confirm Password/PIN"), QStringLiteral("n3w"));
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    ASSERT_TRUE(f.profile.ProfileSaved);

    HistoryScript script;
    script.act = [](QDialog& d) { HistoryScript::click(d, "Restore this version"); };
    script.install(w);
    ASSERT_TRUE(f.button(CommandBars::History)->isVisible());
    // Ctrl+H opens the same history as the History button.
    QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(script.listed.size(), 1);
    EXPECT_TRUE(script.listed[0].contains(QStringLiteral("alice@pc1")));
    EXPECT_TRUE(script.passwordMasked) << "masked until its eye is clicked";
    EXPECT_EQ(script.passwordShown, QStringLiteral("m@il"));
    // The restore writes the old password back into the stored record, not only into the panel.
    EXPECT_EQ(f.record(recordPosition(w.currentRecordKey()))[PasswordRecord::Password],
              QStringLiteral("m@il"));
    EXPECT_EQ(f.box("Password/PIN")->text(), QStringLiteral("m@il")) << "the panel shows it";
    EXPECT_EQ(w.view(), VaultView::Record);

    // The version it replaced is in the history now, newest first.
    script.listed.clear();
    script.act = [](QDialog& d) { HistoryScript::click(d, "Close"); };
    QTest::mousePress(f.button(CommandBars::History), Qt::LeftButton);
    // Two rows: the first version, and the "n3w" version that the restore replaced, which is shown
    // first.
    EXPECT_EQ(script.listed.size(), 2);
    EXPECT_EQ(script.passwordShown, QStringLiteral("n3w"));
}

TEST(VaultHistory, ADeletedRecordComesBackFromTheBinOrGoesForGood) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    const QString mailbox = f.profile.Records.item(5);
    f.openRecord(5);
    // The single Yes answers the delete confirmation.
    f.messages.answers = {MsgAnswer::Yes};
    QTest::mousePress(f.button(CommandBars::Delete), Qt::LeftButton);
    ASSERT_FALSE(f.profile.Records.lines().contains(mailbox));

    HistoryScript script;
    script.act = [](QDialog& d) { HistoryScript::click(d, "Restore"); };
    script.install(w);
    FlatButton* bin = f.button(CommandBars::Deleted);
    ASSERT_TRUE(bin->isVisible());
    QTest::mousePress(bin, Qt::LeftButton);
    ASSERT_EQ(script.listed.size(), 1);
    EXPECT_TRUE(script.listed[0].startsWith(QStringLiteral("Mailbox ")));
    EXPECT_TRUE(f.profile.Records.lines().contains(mailbox));
    EXPECT_EQ(w.view(), VaultView::Tree);

    // Deleted again, then for good: gone from the bin and from the file.
    f.openRecord(f.profile.Records.lines().indexOf(mailbox) + 1);
    f.messages.answers = {MsgAnswer::Yes};
    QTest::mousePress(f.button(CommandBars::Delete), Qt::LeftButton);
    script.listed.clear();
    script.act = [](QDialog& d) { HistoryScript::click(d, "Delete for good"); };
    f.messages.answers = {MsgAnswer::Yes};
    QTest::mousePress(bin, Qt::LeftButton);
    EXPECT_EQ(f.messages.shown.last().title, QStringLiteral("Delete for good"));
    script.listed.clear();
    script.act = [](QDialog& d) { HistoryScript::click(d, "Close"); };
    QTest::mousePress(bin, Qt::LeftButton);
    EXPECT_TRUE(script.listed.isEmpty());
    RecordHistory all;
    HistoryRules rules;
    // A nonzero return fails the test before the loop looks at any version.
    ASSERT_EQ(f.history.read(f.profile.ProfilePath, all, rules), 0);
    for (const RecordVersion& v : all.versions())
        EXPECT_NE(v.line, mailbox) << "nothing of it is left in the history";
}

// A teammate changed a password; the live view took the save in: its
// history shows the version the teammate replaced, by the teammate, and
// brings it back.
TEST(VaultHistory, ATeammatesSaveSeenByTheLiveViewIsInTheHistory) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    // A 10 ms watch interval lets the reload land well within the 3000 ms wait below.
    w.profileWatch().setIntervalMs(10);
    // result() is the lambda's return: 1 when the waiting read fails, 2 when the save is not
    // marked done.
    ChildProcess teammate([&] {
        VaultFixture g({});
        g.history.setAuthor(QStringLiteral("bob@pc2"));
        // The second fixture works on the first one's db folder and Work.dat, so its save changes
        // the file the window has open.
        g.store.setDatabaseFolder(f.dir.filePath(QStringLiteral("db")));
        g.profile.ProfileFileName = QStringLiteral("Work.dat");
        if (!g.waiting.read(true)) return 1;
        setPasswordAt(g.profile.Records, 5, QStringLiteral("b0b's"));
        g.waiting.save();
        return g.profile.ProfileSaved ? 0 : 2;
    });
    ASSERT_EQ(teammate.result(), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.record(5)[PasswordRecord::Password] == QStringLiteral("b0b's"); }, 3000));

    f.openRecord(5);
    HistoryScript script;
    script.act = [](QDialog& d) { HistoryScript::click(d, "Restore this version"); };
    script.install(w);
    QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(script.listed.size(), 1);
    // The entry carries the author set on the second fixture's history.
    EXPECT_TRUE(script.listed[0].contains(QStringLiteral("bob@pc2")));
    EXPECT_EQ(script.passwordShown, QStringLiteral("m@il"));
    EXPECT_EQ(f.record(5)[PasswordRecord::Password], QStringLiteral("m@il"));
    EXPECT_TRUE(f.profile.ProfileSaved);
}

} // namespace
