/*
 * Tests ProfileManager's handling of the profiles in a database folder: listing them, recognising
 * sync-tool conflict copies, creating a new profile and deleting one. A fixture extends the store
 * fixture with a settings file and a second temporary folder that serves as the application
 * folder, so the fallback to that folder can be exercised. Messages are captured by the fixture,
 * and queued answers let a test decide the user's reply to each question. Files on disk are
 * checked afterwards to show what a call left alone.
 */
#include "store_fixture.h"
#include "support/held_elsewhere.h"

#include "shell/settings_store.h"
#include "store/file_ops.h"
#include "store/profile_manager.h"

#include <QDir>

using namespace tavrino;
using namespace tavrino::test;

namespace {

// Members are initialised in declaration order, so this order is required: ini uses the base
// fixture's dir, settings uses ini and appDir, and manager uses settings.
struct ManagerFixture : StoreFixture {
    QTemporaryDir appDir;
    QString ini = dir.filePath(QStringLiteral("settings.ini.txt"));
    SettingsStore settings{ini, appDir.path()};
    ProfileManager manager{store, settings, messages};

    // After this the Database setting points at the fixture's folder, which the fallback test
    // later reads back.
    ManagerFixture() { settings.createMissingKeys(dir.path()); }
};

// A "b.dat" and a "b.dat.bak" give one "b"; "my.home.dat" is cut to "my"; a ".tmp-" temporary, a
// ".txt" and an upper-case ".DAT" give nothing.
TEST(ListProfiles, NamesOfDatFilesCutAtTheFirstDot) {
    ManagerFixture f;
    for (const char* name : {"a.dat", "b.dat", "readme.txt", "my.home.dat", "c.dat.bak",
                             "b.dat.bak", "Upper.DAT", "d.dat.tmp-x1Y2z3"})
        writeFile(f.path(QString::fromLatin1(name)), "x");
    // c is there only as the ".bak" of a save that was cut off; Upper.DAT
    // could not be opened as a profile.
    EXPECT_EQ(f.manager.ListProfiles(),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("my")}));
    // With profiles found, the store keeps the configured folder and no question is asked.
    EXPECT_EQ(f.store.databaseFolder(), f.dir.path());
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

// Sorted without regard to letter case, so "alpha" comes before "Beta" and "Work" before "Zeta".
TEST(ListProfiles, SortedWhateverTheDirectoryOrderAndLetterCase) {
    ManagerFixture f;
    for (const char* name : {"Work.dat", "home.dat", "Zeta.dat", "alpha.dat.bak", "Beta.dat"})
        writeFile(f.path(QString::fromLatin1(name)), "x");
    EXPECT_EQ(f.manager.ListProfiles(),
              QStringList({QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("home"),
                           QStringLiteral("Work"), QStringLiteral("Zeta")}));
}

// conflictCopyOf gives the name of the profile a file copies, or an empty string when the file is
// not taken for a conflict copy.
TEST(ListProfiles, ConflictCopiesOfSyncToolsAreNoProfilesOfTheirOwn) {
    const struct {
        const char* fileName;
        const char* copyOf; // empty: not a conflict copy
    } cases[] = {
        {"Home.sync-conflict-20261210-101010-ABCDEFG.dat", "Home"},
        {"Home.sync-conflict-20261210-101010-ABCDEFG.sealed", "Home"},
        {"Work (Bob's conflicted copy 2026-12-10).dat", "Work"},
        {"Work (Bob's conflicted copy 2026.12.10).sealed", "Work"},
        {"A (x) (conflicted copy).dat", "A (x)"},
        {"Home (conflicted copy 2026-12-10 101010).dat", "Home"},
        {"Home_conflict-20261210-101010.dat", "Home"},
        {"Home_conflict-.dat", ""},
        {"Home_conflict-2026x.dat", ""},
        {"Home.dat", ""},
        {"Home.sync-conflict-1.dat.bak", ""},
        {"Home.sync-conflict-1.2.dat", ""},
        {"my.home.sync-conflict-1.dat", ""},
        {".sync-conflict-1.dat", ""},
        {"Home.sync-conflict-1.DAT", ""},
        {"Work (conflicted copy) x.dat", ""},
        {"Work(conflicted copy).dat", ""},
        {" (conflicted copy).dat", ""},
        {"my.work (conflicted copy).dat", ""},
        {"Work (a) conflicted copy).dat", ""},
        {"Work (copy).dat", ""},
    };
    // The refused cases show the patterns are strict: a ".bak" or upper-case extension, text after
    // the parenthesis, no space before it, an empty name, a dot in the name or a separator without
    // digits all give an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(ProfileManager::conflictCopyOf(QString::fromUtf8(c.fileName)),
                  QString::fromUtf8(c.copyOf))
            << c.fileName;

    // A folder with one conflict copy of each kind, a temporary and a ".sealed.bak".
    ManagerFixture f;
    for (const char* name : {"Home.dat", "Home.sync-conflict-1-2-X.dat", "Work (Al's conflicted copy).dat",
                             "Work.dat.tmp-1", "Extra.sealed.bak"})
        writeFile(f.path(QString::fromUtf8(name)), "x");
    // scan drops conflict copies and temporaries; a ".sealed" profile kept only as its ".bak"
    // still lists, under its name cut at the first dot.
    EXPECT_EQ(ProfileManager::scan(f.dir.path()),
              QStringList({QStringLiteral("Extra"), QStringLiteral("Home")}));
    // conflictCopies returns whole file names, not profile names.
    EXPECT_EQ(ProfileManager::conflictCopies(f.dir.path()),
              QStringList({QStringLiteral("Home.sync-conflict-1-2-X.dat"),
                           QStringLiteral("Work (Al's conflicted copy).dat")}));
}

// The database folder is empty while the application folder holds a profile.
TEST(ListProfiles, EmptyFolderOffersTheApplicationFolder) {
    ManagerFixture f;
    writeFile(f.appDir.filePath(QStringLiteral("Shipped.dat")), "x");
    // The queued No answers the one question, so the listing stays empty.
    f.messages.answers = {MsgAnswer::No};
    EXPECT_TRUE(f.manager.ListProfiles().isEmpty());
    ASSERT_EQ(f.messages.shown.size(), 1);
    const Message& m = f.messages.shown[0];
    EXPECT_EQ(
        m.text,
        QStringLiteral(
            "No Profiles found in Database location!\r\nTry application installation folder?"));
    EXPECT_EQ(m.title, QStringLiteral("Profiles Missing"));
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    EXPECT_EQ(m.buttons, MsgButtons::YesNo);

    // Answered Yes, the application folder's profiles are listed and the store switches to that
    // folder for this session only.
    f.messages.answers = {MsgAnswer::Yes};
    EXPECT_EQ(f.manager.ListProfiles(), QStringList{QStringLiteral("Shipped")});
    EXPECT_EQ(f.store.databaseFolder(), f.appDir.path());
    QString stored;
    f.settings.ReadSetting(QStringLiteral("Database"), stored);
    EXPECT_EQ(stored, f.dir.path()) << "the setting itself is not changed";
}

// Creating a profile while another is open and logged in must leave the open profile's stamp,
// path, login and records as they were.
TEST(CreateProfile, WritesDefaultsAndKeepsTheOpenProfile) {
    ManagerFixture f;
    copyFixture(f.dir, QStringLiteral("Work.dat"));
    f.manager.ListProfiles();
    ASSERT_TRUE(f.waiting.open(f.manager, QStringLiteral("Work")));
    ASSERT_TRUE(f.store.logIn(QStringLiteral("alice"), QStringLiteral("S3cret pass"),
                              QStringLiteral("4711")));
    const SecuritySettings before = f.profile.Security;

    ASSERT_TRUE(f.manager.CreateProfile(QStringLiteral("Home")));
    EXPECT_EQ(f.profile.ChangeStamp, 41);
    EXPECT_EQ(f.profile.ProfilePath, f.path(QStringLiteral("Work.dat")));
    EXPECT_EQ(f.profile.Security.UserId, before.UserId);
    EXPECT_EQ(f.profile.Security.Questions.lines(), before.Questions.lines());
    EXPECT_EQ(f.profile.Records.count(), 12);

    // A separate fixture reads the new file from disk, so the check does not rest on anything the
    // manager holds in memory.
    StoreFixture g;
    g.store.setDatabaseFolder(f.dir.path());
    ASSERT_TRUE(g.open(QStringLiteral("Home.dat")));
    expectContent(g.profile, ExpectedProfile(QStringLiteral("Home.json")).json);
}

TEST(CreateProfile, Refusals) {
    ManagerFixture f;
    writeFile(f.path(QStringLiteral("Home.dat")), "x");
    // A profile left only as the ".bak" of a cut-off save still exists.
    writeFile(f.path(QStringLiteral("Work.dat.bak")), "w");
    // The listing is taken first, with "Home.dat" and only "Work.dat.bak" on disk.
    f.manager.ListProfiles();
    const QString exists =
        QStringLiteral("This profile already exists. Please choose another name!");
    // Name clashes are found without regard to letter case, and a profile present only as its
    // ".bak" counts as existing.
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("Specify a profile name!")},
        {QStringLiteral("Home"), exists},
        {QStringLiteral("HOME"), exists}, // one file for Windows and SMB
        {QStringLiteral("Work"), exists},
        {QStringLiteral("work"), exists},
        {QStringLiteral("../outside"),
         QStringLiteral("A profile name can not contain \".\", \"/\" or \"\\\"!")},
        {QStringLiteral("my.home"),
         QStringLiteral("A profile name can not contain \".\", \"/\" or \"\\\"!")},
        // Listed as a second "Home", or as a terminal's command.
        {QStringLiteral("x\nHome"), QStringLiteral("A profile name can not contain control "
                                                  "characters (a line break, a tab or a terminal "
                                                  "escape)!")},
        {QStringLiteral("a\x1b[2Jb"), QStringLiteral("A profile name can not contain control "
                                                   "characters (a line break, a tab or a terminal "
                                                   "escape)!")},
        // A sync tool's copy of Team: it would never list as a profile.
        {QStringLiteral("Team (old conflicted copy)"),
         QStringLiteral("\"Team (old conflicted copy)\" is named as a sync tool names its "
                        "conflict copies: Tavrino would take it for a copy of \"Team\". Choose "
                        "another name!")},
    };
    // Messages are cleared per case so each refusal must show exactly one message.
    for (const auto& [name, message] : cases) {
        f.messages.shown.clear();
        EXPECT_FALSE(f.manager.CreateProfile(name));
        EXPECT_EQ(f.messages.texts(), QStringList{message}) << name.toStdString();
    }
    // No refusal touches the existing files or writes a "Work.dat" beside the ".bak".
    EXPECT_EQ(readFile(f.path(QStringLiteral("Home.dat"))), QByteArray("x"));
    EXPECT_EQ(readFile(f.path(QStringLiteral("Work.dat.bak"))), QByteArray("w"));
    EXPECT_FALSE(FileOps::exists(f.path(QStringLiteral("Work.dat"))));
}

// Refusals come before anything is removed: the open profile gets a warning, a missing profile a
// file error and an empty name the name prompt.
TEST(DeleteProfile, RefusesTheOpenOneAndMissingOnes) {
    ManagerFixture f;
    copyFixture(f.dir, QStringLiteral("Work.dat"));
    copyFixture(f.dir, QStringLiteral("Home.dat"));
    f.manager.ListProfiles();
    ASSERT_TRUE(f.waiting.open(f.manager, QStringLiteral("Work")));

    EXPECT_FALSE(f.manager.DeleteProfile(QStringLiteral("Work")));
    EXPECT_EQ(f.messages.shown.last().text,
              QStringLiteral("You can not delete your currently opened Profile!"));
    EXPECT_EQ(f.messages.shown.last().icon, MsgIcon::Warning);
    EXPECT_FALSE(f.manager.DeleteProfile(QStringLiteral("Gone")));
    EXPECT_EQ(f.messages.shown.last().text, QStringLiteral("File not found!"));
    EXPECT_EQ(f.messages.shown.last().title, QStringLiteral("File Error"));
    EXPECT_FALSE(f.manager.DeleteProfile(QString()));
    EXPECT_EQ(f.messages.shown.last().text, QStringLiteral("Specify a profile name!"));

    EXPECT_TRUE(f.manager.DeleteProfile(QStringLiteral("Home")));
    EXPECT_FALSE(FileOps::exists(f.path(QStringLiteral("Home.dat"))));
}

// While another process holds the file as a save in progress, the delete is refused and the file
// stays; once that save finishes, the same call deletes it.
TEST(DeleteProfile, ProfileBeingSavedElsewhereStays) {
    ManagerFixture f;
    copyFixture(f.dir, QStringLiteral("Home.dat"));
    f.manager.ListProfiles();
    SaveInProgressElsewhere other(f.path(QStringLiteral("Home.dat")));
    EXPECT_FALSE(f.manager.DeleteProfile(QStringLiteral("Home")));
    EXPECT_TRUE(FileOps::exists(f.path(QStringLiteral("Home.dat"))));
    other.finish();
    EXPECT_TRUE(f.manager.DeleteProfile(QStringLiteral("Home")));
    EXPECT_FALSE(FileOps::exists(f.path(QStringLiteral("Home.dat"))));
}

} // namespace
