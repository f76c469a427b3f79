/*
 * Tests the per-record history of password records at two levels. First, RecordHistory's functions
 * are run on in-memory lists: changes compares two lists into versions, versionsOf follows them
 * newest first, deleted gives the bin, and prune applies the rules. Then HistoryFixture plugs a
 * HistoryKeeper into the store, so every save also writes a .history file beside the profile,
 * which each test reads back. Those tests cover a conflicting save by another process, a save
 * killed midway, a save by a store with no keeper, pruning at save time, damaged history files,
 * and sealing and rekeying.
 */
#include "store/history_file.h"
#include "store/history_keeper.h"
#include "store/record_history.h"
#include "store_fixture.h"
#include "support/child_process.h"
#include "support/record_line.h"

#include <QDir>
#include <QTimeZone>

namespace tavrino::test {
namespace {

// Sets only category, description and password, so two calls with the same description differ only
// in the password.
QString record(const QString& description, const QString& password,
               const QString& category = QStringLiteral("Web")) {
    PasswordRecord r;
    r[PasswordRecord::Category] = category;
    r[PasswordRecord::Description] = description;
    r[PasswordRecord::Password] = password;
    return r.toLine();
}

// Adds lines in the given order, since the first test depends on records changing position.
RecordList listOf(const QStringList& lines) {
    RecordList list;
    for (const QString& line : lines) list.add(line);
    return list;
}

// A fixed UTC instant, so every age the rules measure against it comes out the same on each run.
const QDateTime Now(QDate(2026, 12, 10), QTime(12, 0), Qt::UTC);

// From old {Mail, Bank, Wi-Fi} to new {Wi-Fi, Mail with a new password, Shop}. Wi-Fi only moves
// and Shop is new, so only Mail's replacement and Bank's deletion are kept.
TEST(RecordHistory, ASaveKeepsWhatItChangesAndDeletesNotWhatItMovesOrAdds) {
    const QString mail = record(QStringLiteral("Mail"), QStringLiteral("old"));
    const QString bank = record(QStringLiteral("Bank"), QStringLiteral("b"));
    const QString wifi = record(QStringLiteral("Wi-Fi"), QStringLiteral("w"));
    const QString mailNew = record(QStringLiteral("Mail"), QStringLiteral("new"));
    // The arguments are the list before, the list after, the time of the save and its author.
    const QList<RecordVersion> v = RecordHistory::changes(
        listOf({mail, bank, wifi}),
        listOf({wifi, mailNew, record(QStringLiteral("Shop"), QStringLiteral("s"))}), Now,
        QStringLiteral("ann@pc1"));
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].kind, RecordVersion::Replaced);
    EXPECT_EQ(v[0].line, mail);
    // becameKey ties the kept old line to the key of the record that replaced it, which is what
    // lets versionsOf walk a chain of edits.
    EXPECT_EQ(v[0].becameKey, RecordHistory::recordKey(mailNew));
    EXPECT_EQ(v[0].by, QStringLiteral("ann@pc1"));
    EXPECT_EQ(v[1].kind, RecordVersion::Deleted);
    EXPECT_EQ(v[1].line, bank);
}

TEST(RecordHistory, VersionsFollowARenameAndTheBinShowsWhatIsNotBack) {
    // The same account at the same site: renamed, it is still one record.
    auto router = [](const QString& description, const QString& password) {
        // All three router lines share UserCode and WebSite and differ only in description and
        // password. The test expects the rename to a3 to stay one record.
        PasswordRecord r = PasswordRecord::fromLine(record(description, password));
        r[PasswordRecord::UserCode] = QStringLiteral("admin");
        r[PasswordRecord::WebSite] = QStringLiteral("http://192.168.1.1");
        return r.toLine();
    };
    const QString a1 = router(QStringLiteral("Router"), QStringLiteral("1"));
    const QString a2 = router(QStringLiteral("Router"), QStringLiteral("2"));
    const QString a3 = router(QStringLiteral("Home router"), QStringLiteral("2"));
    const QString gone = record(QStringLiteral("Old shop"), QStringLiteral("x"));
    const QString back = record(QStringLiteral("Back"), QStringLiteral("y"));
    RecordHistory h;
    // Three days ago the password changes from 1 to 2. Two days ago the record is renamed, and
    // "Old shop" and "Back" are deleted.
    h.add(RecordHistory::changes(listOf({a1, gone, back}), listOf({a2, gone, back}), Now.addDays(-3), {}));
    h.add(RecordHistory::changes(listOf({a2, gone, back}), listOf({a3}), Now.addDays(-2), {}));

    // Asked from the current line a3, the chain runs back through the rename to a2, then a1.
    const QList<RecordVersion> versions = h.versionsOf(a3, HistoryRules{}, Now);
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0].line, a2) << "newest first";
    EXPECT_EQ(versions[1].line, a1);

    // "Back" was restored: only the other deleted record is in the bin.
    const QList<RecordVersion> bin = h.deleted(listOf({a3, back}), HistoryRules{}, Now);
    ASSERT_EQ(bin.size(), 1);
    EXPECT_EQ(bin[0].line, gone);

    // Past the bin's days, or forgotten, it is gone.
    EXPECT_TRUE(h.deleted(listOf({a3}), HistoryRules{10, 365, 1}, Now).isEmpty());
    // A Forgotten entry for the same line removes it from the bin even under the default rules.
    h.add({{RecordVersion::Forgotten, gone, {}, Now, {}}});
    EXPECT_EQ(h.deleted(listOf({a3, back}), HistoryRules{}, Now).size(), 0);
}

TEST(RecordHistory, PruneKeepsTheNewestWithinTheRules) {
    RecordHistory h;
    QString line = record(QStringLiteral("Mail"), QStringLiteral("p0"));
    for (int i = 1; i <= 15; ++i) {
        const QString next = record(QStringLiteral("Mail"), QStringLiteral("p%1").arg(i));
        // Version i is made 40*(16-i) days before Now: p0 at 600 days, p14 at 40 days. Those under
        // 365 days are i = 7 to 15, nine versions, the oldest being p6 at 360 days.
        h.add(RecordHistory::changes(listOf({line}), listOf({next}), Now.addDays(-40 * (16 - i)), {}));
        line = next;
    }
    // versions() holds entries in the order they were added, so first() is the oldest kept.
    auto oldestKept = [&] {
        return PasswordRecord::fromLine(h.versions().first().line)[PasswordRecord::Password];
    };
    // Fifteen versions 40 days apart: nine are younger than a year.
    h.prune(HistoryRules{10, 365, 90}, Now);
    ASSERT_EQ(h.versions().size(), 9);
    EXPECT_EQ(oldestKept(), QStringLiteral("p6"));
    // Five at most: the newest five.
    h.prune(HistoryRules{5, 365, 90}, Now);
    ASSERT_EQ(h.versions().size(), 5);
    // With a limit of five, p10 to p14 remain, the newest five of the nine.
    EXPECT_EQ(oldestKept(), QStringLiteral("p10"));
}

// The store with a keeper, as the program runs it.
struct HistoryFixture : StoreFixture {
    // Shares the fixture's cipher and clock with the store, so history entries carry the fake
    // clock's time.
    HistoryKeeper keeper{cipher, clock};
    HistoryFixture(const QString& author = QStringLiteral("ann@pc1")) {
        keeper.setAuthor(author);
        store.setHistoryKeeper(&keeper);
        copyFixture(dir, QStringLiteral("Work.dat"));
    }
    RecordHistory history() {
        RecordHistory h;
        HistoryRules rules;
        // read returns 0 on success. A failure is recorded by the EXPECT, but the helper still
        // returns what was read.
        EXPECT_EQ(keeper.read(profile.ProfilePath, h, rules), 0);
        return h;
    }
    void setPassword(qsizetype position, const QString& password) {
        // Positions are indexes into the open profile's records.
        setPasswordAt(profile.Records, position, password);
    }
};

TEST(History, AnEditAndADeletionAreKeptBesideTheProfile) {
    HistoryFixture f;
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    const QByteArray profileBefore = readFile(f.path(QStringLiteral("Work.dat")));
    const QString first = f.profile.Records.item(1);
    const QString second = f.profile.Records.item(2);
    f.setPassword(1, QStringLiteral("changed"));
    EXPECT_EQ(f.waiting.save(), SaveOutcome::Saved);
    f.profile.Records.remove(2);
    // The clock moves one minute so the edit and the deletion get different times. The version's
    // time is then checked against the first save.
    f.clock.time = f.clock.time.addSecs(60);
    EXPECT_EQ(f.waiting.save(), SaveOutcome::Saved);

    const RecordHistory h = f.history();
    const QList<RecordVersion> versions =
        h.versionsOf(f.profile.Records.item(1), HistoryRules{}, f.clock.now().toUTC());
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].line, first);
    EXPECT_EQ(versions[0].by, QStringLiteral("ann@pc1"));
    // The version carries the time of the save that replaced it, one minute before the current
    // clock.
    EXPECT_EQ(versions[0].at, f.clock.time.addSecs(-60).toUTC());
    const QList<RecordVersion> bin = h.deleted(f.profile.Records, HistoryRules{}, f.clock.now().toUTC());
    ASSERT_EQ(bin.size(), 1);
    EXPECT_EQ(bin[0].line, second);

    // The history is its own file: the profile stays a file the Windows
    // version reads, and is never listed as a profile.
    QStringList files = QDir(f.dir.path()).entryList(QDir::Files);
    // The store may write this error log beside the profile. It is removed so the listing compares
    // only the profile and its history.
    files.removeAll(QStringLiteral("TavrinoErrors.log"));
    EXPECT_EQ(files, QStringList({QStringLiteral("Work.dat"), QStringLiteral("Work.history")}));
    // The new password is not found in the raw bytes of the history file.
    EXPECT_FALSE(readFile(f.path(QStringLiteral("Work.history"))).contains("changed"));
    EXPECT_NE(readFile(f.path(QStringLiteral("Work.dat"))), profileBefore);
}

TEST(History, KeepTheirsSetsOurVersionAsideInTheHistory) {
    HistoryFixture f;
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    // bob saves "theirs" to record 1 in another process before ann saves, so ann's save meets a
    // changed profile.
    ChildProcess other([&] {
        HistoryFixture g(QStringLiteral("bob@pc2"));
        g.store.setDatabaseFolder(f.dir.path());
        if (!g.open(QStringLiteral("Work.dat"))) return 1;
        g.setPassword(1, QStringLiteral("theirs"));
        g.waiting.save();
        return g.profile.ProfileSaved ? 0 : 2;
    });
    ASSERT_EQ(other.result(), 0);
    const QString original = f.profile.Records.item(1);
    f.setPassword(1, QStringLiteral("mine"));
    const QString mine = f.profile.Records.item(1);
    // The step finishes, but the outcome asks for a choice, because both sides changed the same
    // record.
    EXPECT_EQ(f.store.save(true), StoreStep::Finished);
    ASSERT_EQ(f.store.lastSaveOutcome(), SaveOutcome::NeedsChoice);
    for (const MergeConflict& c : f.store.takeConflicts())
        f.store.resolve(c, ConflictChoice::KeepTheirs);
    EXPECT_EQ(f.waiting.save(), SaveOutcome::Saved);

    const QList<RecordVersion> versions = f.history().versionsOf(
        f.profile.Records.item(1), HistoryRules{}, f.clock.now().toUTC());
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0].line, mine);
    EXPECT_EQ(versions[0].by, QStringLiteral("ann@pc1"));
    EXPECT_EQ(versions[1].line, original);
    // The original line is recorded as replaced by bob, whose save changed it first.
    EXPECT_EQ(versions[1].by, QStringLiteral("bob@pc2"));
}

TEST(History, ASaveCutOffBeforeItsProfileLandedLeavesNoVersion) {
    HistoryFixture f;
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    const QString original = f.profile.Records.item(1);
    f.setPassword(1, QStringLiteral("first"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    const QString saved = f.profile.Records.item(1);
    ChildProcess killed([&] {
        HistoryFixture g(QStringLiteral("bob@pc2"));
        g.store.setDatabaseFolder(f.dir.path());
        if (!g.open(QStringLiteral("Work.dat"))) return 1;
        g.setPassword(1, QStringLiteral("never"));
        // The hook ends the child before its profile lands, leaving a save in progress that never
        // completes.
        g.store.protocol().setBeforeLanding([] { _exit(0); });
        g.waiting.save();
        return 2;
    });
    // The test expects -1 when the child ends before its lambda returns.
    EXPECT_EQ(killed.result(), -1) << "died in the save";
    EXPECT_FALSE(f.open(QStringLiteral("Work.dat"))) << "a save in progress, till it is abandoned";
    // Opening fails until the unfinished save counts as abandoned.
    f.waitTillAbandoned();
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    EXPECT_EQ(f.profile.Records.item(1), saved) << "the old profile stands";
    // Only the version from ann's first save is there; the killed save added none.
    EXPECT_EQ(f.history().versionsOf(saved, HistoryRules{}, f.clock.now().toUTC()).size(), 1)
        << "and the history as it was";

    f.setPassword(1, QStringLiteral("second"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    const QList<RecordVersion> versions =
        f.history().versionsOf(f.profile.Records.item(1), HistoryRules{}, f.clock.now().toUTC());
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0].line, saved);
    // The next save chains on from the surviving line: saved, then original, with nothing from the
    // killed save between them.
    EXPECT_EQ(versions[1].line, original);
    const RecordHistory all = f.history();
    for (const RecordVersion& v : all.versions())
        EXPECT_FALSE(v.line.contains(QStringLiteral("never")));
}

TEST(History, ASaveByAProgramWithoutHistoryIsRecordedByTheNextSaveHere) {
    HistoryFixture f;
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    f.setPassword(1, QStringLiteral("first"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    const QString third = f.profile.Records.item(3);
    ChildProcess windows([&] {
        // A plain StoreFixture has no keeper, so its save writes the profile but no history.
        StoreFixture g; // keeps no history
        g.store.setDatabaseFolder(f.dir.path());
        if (!g.open(QStringLiteral("Work.dat"))) return 1;
        setPasswordAt(g.profile.Records, 3, QStringLiteral("windows"));
        g.waiting.save();
        return g.profile.ProfileSaved ? 0 : 2;
    });
    ASSERT_EQ(windows.result(), 0);
    f.setPassword(2, QStringLiteral("mine"));
    // ann's save merges bob's change to record 3 with her own to record 2. The replaced line of
    // record 3 is recorded at this point.
    EXPECT_EQ(f.waiting.save(), SaveOutcome::Merged);
    const QList<RecordVersion> versions =
        f.history().versionsOf(f.profile.Records.item(3), HistoryRules{}, f.clock.now().toUTC());
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].line, third);
    // The empty author marks a change that ann's save found already made, rather than one it made
    // itself.
    EXPECT_TRUE(versions[0].by.isEmpty()) << "by a workstation that keeps no history";
}

TEST(History, VersionsPastTheRulesLeaveTheFileAtTheNextSave) {
    HistoryFixture f;
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    f.setPassword(1, QStringLiteral("one"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    f.profile.Records.remove(2);
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    // One Replaced for record 1 and one Deleted for record 2.
    ASSERT_EQ(f.history().versions().size(), 2);
    // 91 days on: the deleted record has outlived the bin, the version not.
    f.clock.time = f.clock.time.addDays(91);
    f.setPassword(1, QStringLiteral("two"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    const RecordHistory h = f.history();
    // The pruned deletion is gone, and the new edit adds a second Replaced, so the count stays at
    // two.
    ASSERT_EQ(h.versions().size(), 2);
    for (const RecordVersion& v : h.versions()) EXPECT_EQ(v.kind, RecordVersion::Replaced);
}

TEST(History, AFileThatIsNoHistoryIsMovedAsideAndACutOffBatchIsDropped) {
    HistoryFixture f;
    // A file at the history's path that is not a history. The test expects it to be moved aside
    // whole, not overwritten.
    writeFile(f.path(QStringLiteral("Work.history")), "planted");
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    f.setPassword(1, QStringLiteral("one"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    const QStringList aside =
        QDir(f.dir.path()).entryList({QStringLiteral("Work.history.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(f.path(aside[0])), "planted");

    // A batch cut off in the middle: the next save writes over it.
    QByteArray bytes = readFile(f.path(QStringLiteral("Work.history")));
    // Appending the last 40 bytes a second time leaves something like an unfinished batch after
    // the good ones.
    writeFile(f.path(QStringLiteral("Work.history")), bytes + bytes.right(40));
    f.setPassword(1, QStringLiteral("two"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    // The extra bytes were dropped: the two real versions remain and nothing else was added.
    EXPECT_EQ(f.history().versions().size(), 2);

    // A save killed as it made the file left part of a header: no history
    // yet, read as such, and made anew with nothing set aside.
    writeFile(f.path(QStringLiteral("Work.history")), bytes.left(14));
    // This reads with no error and as an empty history, not as an unreadable file.
    EXPECT_TRUE(f.history().isEmpty());
    f.setPassword(1, QStringLiteral("three"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    EXPECT_EQ(f.history().versions().size(), 1);
    // Still only the one file set aside earlier; the short header was replaced in place.
    EXPECT_EQ(QDir(f.dir.path()).entryList({QStringLiteral("Work.history.unreadable-*")}).size(), 1);
}

// Sealed, the history goes under a key only the profile's content key gives:
// the profile's cipher no longer opens it, and a login change takes it out
// of the old login's reach; unsealed, it is the cipher's again.
TEST(History, SealingAProfileSealsItsHistoryAndALoginChangeRekeysIt) {
    HistoryFixture f;
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    f.setPassword(1, QStringLiteral("second"));
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    ASSERT_TRUE(f.waiting.convertTo(true));
    ASSERT_TRUE(f.store.isSealed());
    // How many versions a workstation holding keys reads; -1: it can not.
    auto versionsReadWith = [&](const SealedFormat::Keys* keys) {
        HistoryKeeper reader{f.cipher, f.clock};
        reader.useKeys(keys);
        RecordHistory h;
        HistoryRules rules;
        const int error = reader.read(f.profile.ProfilePath, h, rules);
        const qsizetype n = error ? -1 : h.versions().size();
        // The read versions are wiped before returning, so only the count leaves the lambda.
        h.wipe();
        return n;
    };
    EXPECT_EQ(versionsReadWith(nullptr), -1);
    // A copy of the keys before the login change, used later to show they no longer open the
    // history.
    const SealedFormat::Keys before = *f.store.keys().keys();
    EXPECT_EQ(versionsReadWith(&before), 1);

    f.setPassword(1, QStringLiteral("third"));
    f.profile.Security.Password = QStringLiteral("N3w pass");
    ASSERT_EQ(f.waiting.save(), SaveOutcome::Saved);
    // Changing the password and saving rekeys the history, so the keys copied earlier fail.
    EXPECT_EQ(versionsReadWith(&before), -1) << "the old login's key";
    EXPECT_EQ(versionsReadWith(f.store.keys().keys()), 2);

    ASSERT_TRUE(f.waiting.convertTo(false));
    // Once unsealed, the profile's cipher alone opens the history again, with both versions kept.
    EXPECT_EQ(versionsReadWith(nullptr), 2);
}

} // namespace
} // namespace tavrino::test
