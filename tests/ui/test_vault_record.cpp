/*
 * Drives the vault's record panel through a logged-in fixture whose "Work" profile holds twelve
 * records: opening, editing, saving, undoing and deleting a record, the checks a save runs, the
 * password generator, and what a save does when another user wrote the profile in the meantime.
 * Each test builds its own VaultFixture, so no state crosses tests. Any question a click raises is
 * answered from f.messages.answers or f.conflictAnswers, which must be filled before that click,
 * and what was shown is read back from f.messages.shown. A save moves the edited record to the end
 * of the list, so the assertions find records by key or by description on disk rather than by a
 * fixed position.
 */
#include "vault_fixture.h"

#include "ui/common/conflict_report.h"
#include "ui/vault/generator_dialog.h"
#include "store/one_time_code.h"
#include "ui/desktop/image_button.h"
#include "ui/vault/record_panel.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>

#include "store/held_file.h"

#include "support/child_process.h"
#include "support/held_elsewhere.h"

using namespace tavrino;
using namespace tavrino::test;

namespace {

TEST(RecordPanel, OpensEveryFieldOfTheSelectedRecord) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    f.openRecord(5);
    EXPECT_EQ(w.currentRecordKey(), QStringLiteral("C5"));
    EXPECT_EQ(f.combo("Category")->currentText(), QStringLiteral("Mail"));
    EXPECT_EQ(f.box("Description")->text(), QStringLiteral("Mailbox"));
    EXPECT_EQ(f.box("User/Account Code")->text(), QStringLiteral("alice"));
    EXPECT_EQ(f.box("Password/PIN")->text(), QStringLiteral("m@il"));
    EXPECT_EQ(f.box("Confirm Password/PIN")->text(), QStringLiteral("m@il"));
    EXPECT_EQ(f.notes()->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(f.box("Email")->text(), QStringLiteral("alice@example.com"));
    // A cursor at 0 keeps the start of a value wider than its box in view, instead of leaving the
    // caret at the end.
    EXPECT_EQ(f.box("Email")->cursorPosition(), 0) << "a long value opens at its start";
    QLabel* confirmCaption = f.captionOf(f.box("Confirm Password/PIN"));
    // Hovering the caption gives any tooltip the chance to be set; an empty one shows that
    // pointing at the confirmation box reveals nothing of the password.
    QTest::mouseMove(confirmCaption, QPoint(5, 5));
    EXPECT_TRUE(confirmCaption->toolTip().isEmpty()) << "no tooltip shows a password";
    EXPECT_TRUE(f.recordPanel()->isVisible());
    EXPECT_TRUE(f.barOf(CommandBars::Generate)->isVisible());
    // The record panel takes the tree's place rather than sitting beside it, so the tree must be
    // hidden while a record is open.
    EXPECT_FALSE((&w.treePanel())->isVisible());
    EXPECT_TRUE(f.button(CommandBars::Back)->isVisible());
    EXPECT_FALSE(f.button(CommandBars::Save)->isVisible()) << "opening is not a change";
    EXPECT_FALSE(w.isDirty());
    EXPECT_EQ(w.focusWidget(), f.box("User/Account Code"));

    // Record 2 has no category, so the combo must show no selection (index -1) rather than keep
    // "Mail" from the record opened before it.
    f.openRecord(2);
    EXPECT_EQ(f.combo("Category")->currentIndex(), -1) << "no category";
    EXPECT_EQ(f.combo("Category")->currentText(), QString());
}

// A site's authenticator secret, pasted, becomes the record's code line in
// its notes (replacing an earlier one); what is neither is refused.
TEST(RecordPanel, SetsAOneTimeCodeFromAPastedSecret) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    f.openRecord(5);
    // askOneTimeSecret is replaced so that no dialog opens; the lambda captures pasted by
    // reference, so each assignment below sets what the next click receives.
    auto* panel = w.findChild<RecordPanel*>();
    auto* link = named<LinkLabel>(panel, QStringLiteral("One-time code"));
    QString pasted;
    panel->askOneTimeSecret = [&] { return std::optional<QString>(pasted); };

    // A URI of another scheme is neither a bare secret nor an otpauth URI, so it is refused with
    // exactly one warning, and the notes and the dirty flag stay untouched.
    pasted = QStringLiteral("steam://ABCDE");
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_EQ(f.messages.shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(f.notes()->toPlainText(), QStringLiteral("line one\nline two")) << "nothing set";
    EXPECT_FALSE(w.isDirty());

    pasted = QStringLiteral(" jbsw y3dp ehpk 3pxp ");
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(f.notes()->toPlainText(),
              QStringLiteral("line one\nline two\notpauth://totp/Mailbox?secret=JBFHX9CSUMMI2IFV"));
    // A full otpauth URI is stored exactly as pasted, and it replaces the earlier code line
    // instead of adding a second one.
    pasted = QStringLiteral("otpauth://totp/Mail:alice?secret=GEZDGNBVGY3TQOJQ&digits=8");
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(f.notes()->toPlainText(), QStringLiteral("line one\nline two\n") + pasted) << "replaced";
    // The save moves the record to the end, so the stored copy is record 12; reading 8 digits back
    // shows that the URI's parameters survived the save.
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    const auto code = OneTimeCode::inNotes(f.record(12)[PasswordRecord::Notes]);
    ASSERT_TRUE(code) << "saved with the record";
    EXPECT_EQ(code->digits(), 8);
}

TEST(RecordPanel, SavedRecordMovesLastAndDeleteRemovesThatOne) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    // The fourth record is captured now so it can be recognised after the save has shifted every
    // later record up by one.
    const QString fourth = f.profile.Records.item(4);
    f.openRecord(3);
    f.type(f.box("Description"), QStringLiteral("Renamed"));
    EXPECT_TRUE(f.button(CommandBars::Save)->isVisible());
    // The save removes record 3 and appends it, so the count stays at 12. The renamed record
    // becomes item 12 with key "C12", and the old item 4 becomes item 3.
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    EXPECT_TRUE(f.profile.ProfileSaved);
    EXPECT_EQ(f.record(12)[PasswordRecord::Description], QStringLiteral("Renamed"));
    EXPECT_EQ(f.profile.Records.item(3), fourth) << "later records moved up";
    EXPECT_EQ(w.currentRecordKey(), QStringLiteral("C12"));
    EXPECT_FALSE(w.isDirty());
    EXPECT_FALSE(f.button(CommandBars::Save)->isVisible());

    // The Yes is queued before the press because the delete question is answered from this list
    // the moment it is asked.
    f.messages.answers = {MsgAnswer::Yes};
    QTest::mousePress(f.button(CommandBars::Delete), Qt::LeftButton);
    const Message& ask = f.messages.shown.first();
    EXPECT_EQ(ask.text, QStringLiteral("Are you sure you wish to delete this record?"));
    EXPECT_EQ(ask.title, QStringLiteral("Delete Entry"));
    EXPECT_EQ(ask.defaultButton, 2);
    // Delete acts on the current record, which is now C12. The count falls from 12 to 11 and the
    // old fourth record is still at position 3, which shows that the moved record was deleted and
    // not whatever sat at position 3.
    EXPECT_EQ(f.profile.Records.count(), 11);
    for (const QString& line : f.profile.Records.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Renamed")));
    EXPECT_EQ(f.profile.Records.item(3), fourth);
    EXPECT_TRUE((&w.treePanel())->isVisible()) << "back to the tree";
}

// One row of the save-check table: what is typed into each box, the exact list of messages
// expected, whether the record reaches the profile, and the expiry as it is then stored.
struct Validation {
    const char* what;
    const char* userCode;
    const char* password;
    const char* confirm;
    const char* expiry;
    QStringList messages;
    // When true, the record count goes from 12 to 13 and the panel leaves its new-record state.
    bool saved;
    // Read only when saved is true.
    const char* storedExpiry;
};

class SaveChecks : public ::testing::TestWithParam<Validation> {};

// Each row starts from New, fills all five boxes and presses Save once. The message list is
// compared whole, so a missing, extra or reordered message fails the row.
TEST_P(SaveChecks, InTheirOrder) {
    const Validation& v = GetParam();
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    QTest::mousePress(f.button(CommandBars::New), Qt::LeftButton);
    EXPECT_TRUE(w.recordPanel().isNewRecord());
    f.type(f.box("User/Account Code"), QString::fromLatin1(v.userCode));
    f.type(f.box("Description"), QStringLiteral("New one"));
    f.type(f.box("Password/PIN"), QString::fromLatin1(v.password));
    f.type(f.box("Confirm Password/PIN"), QString::fromLatin1(v.confirm));
    f.type(f.box("Any Expiry Date"), QString::fromLatin1(v.expiry));
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    EXPECT_EQ(f.messages.texts(), v.messages);
    // A new record is appended, so a saved one becomes record 13, and a refused one leaves the
    // count at 12.
    EXPECT_EQ(f.profile.Records.count(), v.saved ? 13 : 12);
    EXPECT_EQ(w.recordPanel().isNewRecord(), !v.saved);
    EXPECT_EQ(w.isDirty(), !v.saved);
    if (v.saved) {
        EXPECT_EQ(f.record(13)[PasswordRecord::ExpiryDate], QString::fromLatin1(v.storedExpiry));
    }
}

// In these rows a user code that is blank after trimming is refused, while a blank password only
// warns and still saves. The confirmation is compared after trimming, so "pw " matches " pw" but
// "pw" does not match "pW". "12/09" is stored as typed, " 1/2/2009 " is trimmed and padded to
// "01/02/2009", "13/45" is refused, and a "|" in the user code is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveChecks,
    ::testing::Values(
        Validation{"empty_user_code",
                   "  ",
                   "pw",
                   "pw",
                   "",
                   {QStringLiteral("Account/UserCode must have a valid entry!")},
                   false,
                   ""},
        Validation{"blank_password_warns_and_saves",
                   "me",
                   "",
                   "",
                   "",
                   {QStringLiteral("Password is blank!")},
                   true,
                   ""},
        Validation{"mismatch",
                   "me",
                   "pw",
                   "pW",
                   "",
                   {QStringLiteral("Password and confirmation entry do not match!")},
                   false,
                   ""},
        Validation{"confirmation_compared_trimmed", "me", "pw ", " pw", "", {}, true, ""},
        Validation{"month_year_kept", "me", "pw", "pw", "12/09", {}, true, "12/09"},
        Validation{
            "date_rewritten_day_first", "me", "pw", "pw", " 1/2/2009 ", {}, true, "01/02/2009"},
        Validation{"invalid_date",
                   "me",
                   "pw",
                   "pw",
                   "13/45",
                   {QStringLiteral("  Enter a valid Expiry Date!")},
                   false,
                   ""},
        Validation{"separator_refused",
                   "me|you",
                   "pw",
                   "pw",
                   "",
                   {QStringLiteral(
                       "User/Account Code can not contain the character \"|\". Please remove it.")},
                   false,
                   ""}),
    [](const auto& info) { return std::string(info.param.what); });

// Every box marks the record changed: an edit to the notes or the user
// code alone is offered for saving, and BACK asks before dropping it.
TEST(RecordPanel, EveryBoxMarksTheRecordChanged) {
    // Each box gets a fresh fixture, so a change left by one pass cannot make the next pass look
    // dirty.
    for (const char* box : {"Notes", "User/Account Code"}) {
        SCOPED_TRACE(box);
        VaultFixture f({QStringLiteral("Work")});
        VaultWindow& w = f.loginWork();
        f.openRecord(1);
        // The notes are set with setPlainText rather than typed through f.type, and the change
        // must still mark the record.
        if (QByteArray(box) == "Notes")
            f.notes()->setPlainText(QStringLiteral("new notes"));
        else
            f.type(f.box(box), QStringLiteral("other"));
        EXPECT_TRUE(w.isDirty());
        EXPECT_TRUE(f.button(CommandBars::Save)->isVisible());
        // Answering No must keep the edit, so the panel stays open with the change in it.
        f.messages.answers = {MsgAnswer::No};
        QTest::mousePress(f.button(CommandBars::Back), Qt::LeftButton);
        EXPECT_EQ(f.messages.texts().last(),
                  QStringLiteral("Are you sure you wish to abandon this new record?"));
        EXPECT_TRUE(f.recordPanel()->isVisible()) << "the edit stays";
    }
}

// A save for another reason writes back what the user did not touch
// exactly as it was: an imported password with blanks around it keeps them.
TEST(RecordPanel, UntouchedFieldsAreSavedExactlyAsStored) {
    VaultFixture f({QStringLiteral("Work")});
    f.loginWork();
    // The password is given surrounding blanks directly in the profile, away from the panel, so
    // only the save path could alter them.
    PasswordRecord r = f.record(1);
    r[PasswordRecord::Password] = QStringLiteral("  spaces around  ");
    f.profile.Records.remove(1);
    f.profile.Records.insert(1, r.toLine());
    f.openRecord(1);
    f.type(f.box("Description"), QStringLiteral("Only this"));
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    ASSERT_TRUE(f.profile.ProfileSaved);
    // The save moves the edited record to the end, so it is read at Records.count() and not at
    // position 1.
    const PasswordRecord saved = f.record(f.profile.Records.count());
    EXPECT_EQ(saved[PasswordRecord::Description], QStringLiteral("Only this"));
    // The blanks survive, so a field the user did not touch is written back from the stored record
    // and not from a trimmed box.
    EXPECT_EQ(saved[PasswordRecord::Password], QStringLiteral("  spaces around  "));
}

TEST(RecordPanel, BackAnsweredNoKeepsTheTypedValues) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    f.openRecord(1);
    f.type(f.box("Description"), QStringLiteral("Changed"));
    f.messages.answers = {MsgAnswer::No};
    QTest::mousePress(f.button(CommandBars::Back), Qt::LeftButton);
    const Message& ask = f.messages.shown.last();
    EXPECT_EQ(ask.text, QStringLiteral("Are you sure you wish to abandon this new record?"));
    EXPECT_EQ(ask.title, QStringLiteral("New Record Abort"));
    EXPECT_EQ(ask.icon, MsgIcon::Question);
    EXPECT_EQ(ask.defaultButton, 2);
    // After No, Save is hidden while the typed text stays: the answer clears the changed state
    // without restoring the stored values.
    EXPECT_FALSE(f.button(CommandBars::Save)->isVisible());
    EXPECT_EQ(f.box("Description")->text(), QStringLiteral("Changed"));
    EXPECT_TRUE(f.recordPanel()->isVisible());

    // Because the panel no longer counts as changed, this Back asks nothing and returns to the
    // tree.
    QTest::mousePress(f.button(CommandBars::Back), Qt::LeftButton); // no longer changed: straight back
    EXPECT_TRUE((&w.treePanel())->isVisible());
    EXPECT_EQ(f.tree()->currentIndex().data(Qt::UserRole).toString(), QStringLiteral("C1"))
        << "the record just left, not the one expiring";
}

TEST(RecordPanel, UndoShowsTheStoredRecordAgain) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    f.openRecord(1);
    f.type(f.box("Description"), QStringLiteral("Changed"));
    // One press restores every box, and nothing is left to undo, so the Undo button hides itself.
    QTest::mousePress(f.button(CommandBars::Undo), Qt::LeftButton);
    EXPECT_EQ(f.box("Description")->text(), QStringLiteral("Main checking"));
    EXPECT_FALSE(w.isDirty());
    EXPECT_FALSE(f.button(CommandBars::Undo)->isVisible());
}

TEST(RecordPanel, DeleteOnANewRecordRemovesNothing) {
    VaultFixture f({QStringLiteral("Work")});
    f.loginWork();
    f.openRecord(1);
    // New leaves record 1 behind a blank new record. Delete on that unsaved record must remove
    // nothing from the profile, so the count stays at 12.
    QTest::mousePress(f.button(CommandBars::New), Qt::LeftButton);
    f.messages.answers = {MsgAnswer::Yes};
    QTest::mousePress(f.button(CommandBars::Delete), Qt::LeftButton);
    EXPECT_EQ(f.profile.Records.count(), 12);
}

TEST(RecordPanel, DeleteWinsOverUnsavedChanges) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    const QString first = f.profile.Records.item(1);
    f.openRecord(2);
    f.type(f.box("Description"), QStringLiteral("typed but not saved"));
    // The Yes is used by the delete question. The unsaved text belonged to the deleted record, so
    // no abandon question may follow.
    f.messages.answers = {MsgAnswer::Yes};
    QTest::mousePress(f.button(CommandBars::Delete), Qt::LeftButton);
    EXPECT_FALSE(f.messages.texts().contains(
        QStringLiteral("Are you sure you wish to abandon this new record?")))
        << "no abandon question after the deletion";
    // Record 2 is gone and record 1 is untouched at position 1, so the count goes from 12 to 11.
    EXPECT_EQ(f.profile.Records.count(), 11);
    EXPECT_EQ(f.profile.Records.item(1), first);
    EXPECT_FALSE(w.isDirty());
    EXPECT_TRUE((&w.treePanel())->isVisible());
    EXPECT_TRUE(w.currentRecordKey().isEmpty());
    // close() returns true only when nothing is left unsaved, so a deletion must also clear the
    // dirty state its record had.
    EXPECT_TRUE(w.close()) << "nothing left unsaved";
}

TEST(RecordPanel, FailedWriteKeepsTheChangeUnsaved) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    const QStringList before = f.profile.Records.lines();
    const QByteArray fileBefore = readFile(f.dbPath(QStringLiteral("Work.dat")));
    f.openRecord(3);
    f.type(f.box("Description"), QStringLiteral("Forum"));
    // The holder keeps Work.dat busy until finish() is called, so every write in between fails.
    SaveInProgressElsewhere holder(f.dbPath(QStringLiteral("Work.dat")));

    // A failed write is reported under the title "WriteToFile". Memory keeps matching the file:
    // the record is not moved to the end, and its key stays C3.
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    EXPECT_EQ(f.messages.shown.last().title, QStringLiteral("WriteToFile"));
    EXPECT_TRUE(w.isDirty());
    EXPECT_TRUE(f.button(CommandBars::Save)->isVisible());
    EXPECT_EQ(f.box("Description")->text(), QStringLiteral("Forum"));
    EXPECT_EQ(f.profile.Records.lines(), before) << "memory still matches the file";
    EXPECT_EQ(w.currentRecordKey(), QStringLiteral("C3"));
    // close() refuses because the change is still pending.
    EXPECT_FALSE(w.close());

    // A delete also needs the disk, so while the file is held it fails and the list stays as it
    // was.
    f.messages.answers = {MsgAnswer::Yes};
    QTest::mousePress(f.button(CommandBars::Delete), Qt::LeftButton);
    EXPECT_EQ(f.profile.Records.lines(), before)
        << "a delete that did not reach the disk is not done";
    // Once the holder lets go, the file's bytes equal the earlier snapshot, so neither failed
    // attempt wrote part of a profile.
    holder.finish();
    EXPECT_EQ(readFile(f.dbPath(QStringLiteral("Work.dat"))), fileBefore);

    f.messages.shown.clear();
    // The retry saves the same typed value: the record moves to item 12, and the count stays at 12
    // because the delete never went through.
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    EXPECT_TRUE(f.profile.ProfileSaved);
    EXPECT_EQ(f.record(12)[PasswordRecord::Description], QStringLiteral("Forum"));
    EXPECT_EQ(f.profile.Records.count(), 12);
}



TEST(SaveConflict, AnotherUsersSaveOfOtherRecordsIsMergedWithoutAsking) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    const QString first = f.record(1)[PasswordRecord::Description];
    f.openRecord(3);
    f.type(f.box("Description"), QStringLiteral("Mine"));
    // saveElsewhere rewrites the profile as another user would, here deleting record 1, while
    // record 3 is open and edited here.
    saveElsewhere(f, [](Profile& p) { p.Records.remove(1); });

    // Their change touches only another record, so nothing conflicts and the merge runs without a
    // question.
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    EXPECT_TRUE(f.messages.texts().isEmpty()) << "no box: nothing was dropped";
    EXPECT_EQ(f.loggedInNote()->text(), QStringLiteral("Saved with others' changes"));
    // The note's rendered width must fit the label's width, so the whole sentence is readable.
    EXPECT_LE(f.loggedInNote()->fontMetrics().horizontalAdvance(f.loggedInNote()->text()),
              f.loggedInNote()->width())
        << "the line is not cut";
    const QStringList disk = descriptionsOnDisk(f);
    EXPECT_EQ(disk.size(), 11);
    EXPECT_FALSE(disk.contains(first)) << "their delete stands";
    // Their delete of record 1 leaves 11 records on disk. The edited record keeps its place, now
    // the second (index 1), instead of being moved to the end.
    EXPECT_EQ(disk.value(1), QStringLiteral("Mine")) << "my change is in, in its record's place";
    EXPECT_EQ(f.profile.Records.count(), 11);
    EXPECT_FALSE(w.isDirty());
    // The record panel follows its record: its key goes from C3 to C2 as that record moves up one
    // place.
    EXPECT_EQ(w.currentRecordKey(), QStringLiteral("C2")) << "the panel follows its record";
    EXPECT_TRUE(f.recordPanel()->isVisible());
}

TEST(SaveConflict, ANewLoginElsewhereLocksAndTheChangeIsSavedAfterTheLogin) {
    VaultFixture f({QStringLiteral("Work")});
    f.loginWork();
    f.openRecord(3);
    f.type(f.box("Description"), QStringLiteral("Mine"));
    // A changed PIN counts as a new login made elsewhere, so the save must lock the window instead
    // of writing.
    saveElsewhere(f, [](Profile& p) { p.Security.Pin = QStringLiteral("9999"); });

    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    EXPECT_EQ(f.messages.texts().first(),
              QStringLiteral("The profile has been modified by another user.\r\nYou will have "
                             "to login again.\r\nYour change is kept and will be saved once you "
                             "have logged in."));
    EXPECT_TRUE(f.loginPanel()->isVisible()) << "locked";
    EXPECT_FALSE(f.session.loginOk);
    // While the window is locked, the edit must not reach the disk.
    EXPECT_FALSE(descriptionsOnDisk(f).contains(QStringLiteral("Mine")));

    // Logging in with the new PIN 9999 writes the kept change. It lands at index 2, which is the
    // record's own third place, and the count stays at 12.
    f.type(f.box("User ID"), QStringLiteral("alice"));
    f.type(f.box("Password"), QStringLiteral("S3cret pass"));
    f.type(f.box("PIN Number"), QStringLiteral("9999"));
    QTest::mousePress(f.button(CommandBars::Login), Qt::LeftButton);
    ASSERT_TRUE(f.session.loginOk);
    EXPECT_EQ(descriptionsOnDisk(f).value(2), QStringLiteral("Mine"));
    EXPECT_EQ(f.profile.Records.count(), 12);
}

// A change kept for the next login stays through a login to another profile
// and is never dropped by closing the window without a question.
TEST(SaveConflict, AKeptChangeSurvivesAnotherProfileAndClosingAsks) {
    VaultFixture f({QStringLiteral("Work"), QStringLiteral("Home")});
    VaultWindow& w = f.loginWork();
    f.openRecord(3);
    f.type(f.box("Description"), QStringLiteral("Mine"));
    saveElsewhere(f, [](Profile& p) { p.Security.Pin = QStringLiteral("9999"); });
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    ASSERT_FALSE(f.session.loginOk);
    // The kept change is recorded against the profile's file name, Work.dat.
    ASSERT_EQ(f.store.keptChanges().profiles(), QStringList{QStringLiteral("Work.dat")});

    f.messages.shown.clear();
    // Cancel keeps the window open. The question itself offers three buttons, and its text names
    // the profile whose change is kept.
    f.messages.answers = {MsgAnswer::Cancel};
    EXPECT_FALSE(w.close());
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_EQ(f.messages.shown[0].text,
              QStringLiteral("Your change to the profile Work is not saved yet: another user "
                             "changed its login, so it is kept to be saved once you have logged "
                             "in to it.\r\nClosing Tavrino now would lose it."));
    EXPECT_EQ(f.messages.shown[0].buttonTexts,
              QStringList({QStringLiteral("Save after login"), QStringLiteral("Discard"),
                           QStringLiteral("Cancel")}));

    // Into Home and out again: Work's change stays kept.
    w.loginPanel().chooseProfile(QStringLiteral("Home"));
    f.type(f.box("Password"), QStringLiteral("QUILT"));
    QTest::mousePress(f.button(CommandBars::Login), Qt::LeftButton);
    ASSERT_TRUE(f.session.loginOk);
    // A login to another profile neither uses nor drops the change kept for Work.
    EXPECT_EQ(f.store.keptChanges().profiles(), QStringList{QStringLiteral("Work.dat")});

    // Save after login: the window stays, locked, at Work's login.
    f.messages.answers = {MsgAnswer::Yes};
    // Yes, which is "Save after login", keeps the window: close() returns false, the session is
    // locked, and the login panel switches to Work.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(f.session.loginOk);
    EXPECT_EQ(w.loginPanel().profileName(), QStringLiteral("Work"));
    f.type(f.box("User ID"), QStringLiteral("alice"));
    f.type(f.box("Password"), QStringLiteral("S3cret pass"));
    f.type(f.box("PIN Number"), QStringLiteral("9999"));
    // Logging in to Work writes the kept change and empties the kept list, so the next close asks
    // nothing.
    QTest::mousePress(f.button(CommandBars::Login), Qt::LeftButton);
    ASSERT_TRUE(f.session.loginOk);
    EXPECT_TRUE(descriptionsOnDisk(f).contains(QStringLiteral("Mine")));
    EXPECT_TRUE(f.store.keptChanges().isEmpty());

    f.messages.shown.clear();
    EXPECT_TRUE(w.close()) << "nothing kept: no question";
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

TEST(SaveConflict, DiscardingAKeptChangeLetsTheWindowClose) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    f.openRecord(3);
    f.type(f.box("Description"), QStringLiteral("Mine"));
    saveElsewhere(f, [](Profile& p) { p.Security.Pin = QStringLiteral("9999"); });
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    // No, which is Discard, lets close() succeed, empties the kept list, and leaves the change off
    // the disk.
    f.messages.answers = {MsgAnswer::No};
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(f.store.keptChanges().isEmpty());
    EXPECT_FALSE(descriptionsOnDisk(f).contains(QStringLiteral("Mine")));
}

// Both changed record 3: the user is asked, and each answer does what it says.
struct ChoiceCase {
    // mineKept and theirsKept say which descriptions must be on disk afterwards; outcome is the
    // line expected after the first line of the report box.
    const char* what;
    ConflictChoice answer;
    bool mineKept;
    bool theirsKept;
    const char* outcome;
};

class SameRecordChanged : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SameRecordChanged, TheUserChooses) {
    const ChoiceCase& c = GetParam();
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    // Record 3 has a user code and no description, so the conflict headline has to fall back to
    // naming it by its user code.
    ASSERT_EQ(f.record(3)[PasswordRecord::UserCode], QStringLiteral("bob"));
    ASSERT_TRUE(f.record(3)[PasswordRecord::Description].isEmpty());
    f.openRecord(3);
    f.type(f.box("Description"), QStringLiteral("Mine"));
    // Their save edits record 3's description and moves the record to the end, just as a save from
    // the panel does.
    saveElsewhere(f, [](Profile& p) {
        PasswordRecord r = PasswordRecord::fromLine(p.Records.item(3));
        r[PasswordRecord::Description] = QStringLiteral("Theirs");
        p.Records.remove(3);
        p.Records.add(r.toLine());
    });

    // Exactly one answer is queued because only one record was changed on both sides.
    f.conflictAnswers = {c.answer};
    QTest::mousePress(f.button(CommandBars::Save), Qt::LeftButton);
    ASSERT_EQ(f.conflictsAsked.size(), 1) << "one question for the one record";
    EXPECT_EQ(ConflictReport::headline(f.conflictsAsked[0]),
              QStringLiteral("Another user changed the record \"bob\" too."))
        << "a record without a description is named by its user code";
    // Only the description differs between the two versions, so the reported field list holds just
    // that index.
    EXPECT_EQ(f.conflictsAsked[0].fields, QList<int>{PasswordRecord::Description});
    // Then one box that says what was kept and what was dropped.
    ASSERT_EQ(f.messages.texts(),
              QStringList{QStringLiteral("Saved together with another user's changes.\r\n") +
                          QString::fromUtf8(c.outcome)});
    const QStringList disk = descriptionsOnDisk(f);
    // Kept beside theirs, mine is marked so that the two can be told apart.
    const QString mine = c.theirsKept ? QStringLiteral("Mine (my version)") : QStringLiteral("Mine");
    EXPECT_EQ(disk.contains(mine), c.mineKept);
    EXPECT_EQ(disk.contains(QStringLiteral("Theirs")), c.theirsKept);
    EXPECT_FALSE(disk.contains(QString())) << "the version both started from is gone";
    // The 12 records minus the shared record 3 leave 11, and each kept version adds one: 12 for
    // KeepMine or KeepTheirs, 13 for KeepBoth.
    EXPECT_EQ(disk.size(), 11 + int(c.mineKept) + int(c.theirsKept));
    EXPECT_EQ(f.profile.Records.lines().size(), disk.size());
    EXPECT_FALSE(w.isDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SameRecordChanged,
    ::testing::Values(
        ChoiceCase{"KeepMine", ConflictChoice::KeepMine, true, false,
                   "\"bob\": your version was kept; the other user's is in its history (HISTORY)."},
        ChoiceCase{"KeepTheirs", ConflictChoice::KeepTheirs, false, true,
                   "\"bob\": the other user's version was kept; yours is in its history (HISTORY)."},
        ChoiceCase{"KeepBoth", ConflictChoice::KeepBoth, true, true,
                   "\"bob\": both versions were kept; yours as \"Mine (my version)\"."}),
    [](const auto& info) { return std::string(info.param.what); });

// asked says whether the overwrite question appears; replaced says whether the password changes;
// notesAfter is written with \r\n line breaks.
struct GenerateCase {
    const char* what;
    const char* password;
    const char* notes;
    MsgAnswer answer;
    bool asked;
    bool replaced;
    const char* notesAfter;
};

class Generate : public ::testing::TestWithParam<GenerateCase> {};

TEST_P(Generate, AsksBeforeReplacingAPassword) {
    const GenerateCase& c = GetParam();
    VaultFixture f({QStringLiteral("Work")});
    f.loginWork();
    QTest::mousePress(f.button(CommandBars::New), Qt::LeftButton);
    f.type(f.box("Password/PIN"), QString::fromLatin1(c.password));
    f.notes()->setPlainText(QString::fromLatin1(c.notes));
    f.messages.answers = {c.answer};
    QTest::mousePress(f.button(CommandBars::Generate), Qt::LeftButton);
    EXPECT_EQ(f.messages.shown.size(), c.asked ? 1 : 0);
    if (c.asked) {
        const Message& m = f.messages.shown[0];
        EXPECT_EQ(
            m.text,
            QStringLiteral(
                "You are about to overwrite the current password with a new high security "
                "password\r\n"
                "Do you wish to save the old password under Notes?\r\nPress CANCEL to exit!"));
        EXPECT_EQ(m.title, QStringLiteral("Password"));
        EXPECT_EQ(m.buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(m.defaultButton, 2);
    }
    // A replacement is detected by the text differing from what was typed. An empty password is
    // replaced without any question being asked.
    EXPECT_EQ(f.box("Password/PIN")->text() != QString::fromLatin1(c.password), c.replaced);
    if (c.replaced) {
        // A replaced password has the default options' length, and the confirmation box is filled
        // with it too.
        EXPECT_EQ(f.box("Password/PIN")->text().size(), GeneratorOptions{}.length);
        EXPECT_EQ(f.box("Confirm Password/PIN")->text(), f.box("Password/PIN")->text());
        EXPECT_TRUE(f.button(CommandBars::Save)->isVisible());
    }
    // The expected notes use \r\n while the edit reports \n, so the expected text is converted
    // before the comparison.
    EXPECT_EQ(
        f.notes()->toPlainText(),
        QString::fromLatin1(c.notesAfter).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Yes appends " pwd:<old>" on a new line after the notes, or on its own line when the notes are
// empty. No replaces the password without keeping the old one, and Cancel changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, Generate,
    ::testing::Values(
        GenerateCase{"yes_with_notes", "old", "note", MsgAnswer::Yes, true, true,
                     "note\r\n pwd:<old>"},
        GenerateCase{"yes_without_notes", "old", "", MsgAnswer::Yes, true, true, " pwd:<old>"},
        GenerateCase{"no", "old", "note", MsgAnswer::No, true, true, "note"},
        GenerateCase{"cancel", "old", "note", MsgAnswer::Cancel, true, false, "note"},
        GenerateCase{"empty_password", "", "note", MsgAnswer::Yes, false, true, "note"}),
    [](const auto& info) { return std::string(info.param.what); });

// The generator's options: the dialog makes what its options say and shows
// the strength; what the user takes is remembered, and @PWD* makes such
// passwords from then on, saying their strength.
TEST(GeneratorOptions, ChosenInTheDialogRememberedAndUsedByPwd) {
    // A FixedClock and a two-word list keep the generator's inputs fixed for both the dialog and
    // the window.
    FixedClock clock;
    PasswordGenerator generator(clock, {QStringLiteral("alpha"), QStringLiteral("beta")});
    GeneratorDialog dialog(generator, GeneratorOptions{});
    // The default options give 20 characters and a strength of 130 bits.
    EXPECT_EQ(named<QLineEdit>(&dialog, QStringLiteral("Generated password"))->text().size(), 20)
        << "twenty characters of every kind first";
    EXPECT_EQ(named<QLabel>(&dialog, QStringLiteral("Strength"))->text(), QStringLiteral("Strength: 130 bits"));
    // Switching the kind, setting the length to 30 and dropping symbols leaves only letters and
    // digits, and the strength label is recalculated to 178 bits.
    named<QRadioButton>(&dialog, QStringLiteral("Characters of the kinds below"))->click();
    named<QSpinBox>(&dialog, QStringLiteral("Length"))->setValue(30);
    named<QCheckBox>(&dialog, QStringLiteral("Symbols"))->setChecked(false);
    const QString made = dialog.password();
    EXPECT_EQ(made.size(), 30);
    EXPECT_TRUE(std::all_of(made.cbegin(), made.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
        << made.toStdString();
    EXPECT_EQ(named<QLabel>(&dialog, QStringLiteral("Strength"))->text(), QStringLiteral("Strength: 178 bits"));
    // Passphrase mode disables the length box. Neither word in the list contains a dash, so the
    // seven dash-separated parts are seven words.
    named<QRadioButton>(&dialog, QStringLiteral("Passphrase: words of a word list"))->click();
    EXPECT_FALSE(named<QSpinBox>(&dialog, QStringLiteral("Length"))->isEnabled());
    EXPECT_EQ(dialog.password().split(QLatin1Char('-')).size(), 7);

    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    QTest::mousePress(f.button(CommandBars::New), Qt::LeftButton);
    RecordPanel* panel = w.findChild<RecordPanel*>();
    GeneratorOptions chosen;
    chosen.kind = GeneratorOptions::Kind::Characters;
    chosen.length = 24;
    chosen.symbols = false;
    // askGenerator is replaced so that no dialog opens. The lambda checks that the options still
    // start at the defaults, writes the chosen options back through the reference, and returns a
    // password made with them.
    panel->askGenerator = [&](const PasswordGenerator& g, GeneratorOptions& options) {
        EXPECT_EQ(options, GeneratorOptions{}) << "nothing remembered yet";
        options = chosen;
        return std::optional<QString>(g.generate(options));
    };
    // The window must be active for the Ctrl+G shortcut to reach the password box.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(f.box("Password/PIN"), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(f.box("Password/PIN")->text().size(), 24);
    EXPECT_EQ(f.box("Confirm Password/PIN")->text(), f.box("Password/PIN")->text());
    // The options taken in the generator are stored in the fixture's settings, so they are read
    // again on later uses.
    EXPECT_EQ(GeneratorDialog::remembered(f.settings), chosen);
    QTest::mousePress(f.button(CommandBars::Generate), Qt::LeftButton); // asks: overwrite?
    // A length of 24 rather than the default 20 shows that the Generate button now uses the
    // remembered options, and the note reports their 142 bits.
    EXPECT_EQ(f.box("Password/PIN")->text().size(), 24) << "@PWD* with the remembered options";
    EXPECT_TRUE(f.loggedInNote()->text().startsWith(QStringLiteral("New password: 142 bits")))
        << f.loggedInNote()->text().toStdString();
}

} // namespace
