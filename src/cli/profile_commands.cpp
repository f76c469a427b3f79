/*
 * Command-line commands on whole profiles and on the database folder: dump, CSV export and import,
 * create, convert between sealed and not sealed, list, fix file permissions, first-time setup and
 * changing a password. Commands on one profile all take the same path through Context. open reads
 * the file from the folder the settings name, login asks for the details, the profile in memory is
 * changed, and Context::save writes it back, taking in any conflict copies. Folder-wide commands
 * call useFolder first so that the store works in that folder. Every error is thrown as a Failure.
 */
#include "profile_commands.h"

#include "cli/cli_context.h"
#include "cli/json_dump.h"
#include "shell/folder_access.h"
#include "shell/visible_text.h"
#include "store/folder_listing.h"
#include "store/record_import.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>

namespace tavrino::cli {

namespace {

// A folder that can't be listed is said so: an empty list (or nothing
// changed) would look like success.
void requireListableFolder(const QString& folder) {
    // opendir only tests whether the folder can be listed. errno from a failed call supplies the
    // reason in the message.
    const QByteArray name = QFile::encodeName(folder);
    if (DIR* dir = ::opendir(name.constData())) {
        ::closedir(dir);
        return;
    }
    throw Failure(QStringLiteral("cannot read the database folder %1: %2")
                      .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

int dumpProfile(Context& c, const QString& name) {
    c.open(name);
    c.login();
    // Bytes straight to the output file where there is one; no round trip
    // through UTF-16 and the stream's encoder.
    c.out.flush();
    // Anything already queued in the stream was flushed first, so the JSON written straight to the
    // device lands after it. With no device, as for a stream on a QString, each piece goes through
    // the stream as decoded text.
    QIODevice* device = c.out.device();
    writeProfileJson(c.profile, [&](const QByteArray& piece) {
        if (device)
            device->write(piece);
        else
            c.out << QString::fromUtf8(piece);
    });
    return 0;
}

int exportRecords(Context& c, const QString& name, bool forSpreadsheet) {
    c.open(name);
    c.login();
    c.out << QString::fromUtf8(tavrino::exportCsv(c.profile, forSpreadsheet));
    // With forSpreadsheet set, the count is not taken and no note is written. Otherwise the cells
    // formulaCells counts are only reported on stderr, after the CSV.
    if (const int cells = forSpreadsheet ? 0 : formulaCells(c.profile))
        c.err << QStringLiteral("note: %1 cells begin with =, +, -, @ or a control character: a "
                                "spreadsheet would run them as formulas (export with --spreadsheet "
                                "for one)\n")
                     .arg(cells);
    return 0;
}

int importRecords(Context& c, const QString& name, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    // The whole file is read before the profile is opened, so an unreadable file fails before any
    // login prompt.
    QByteArray bytes = file.readAll();
    c.open(name);
    c.login();
    // Each row goes into the profile as it is read: a large file's rows are
    // never all held at once. A file that turns out not to be CSV halfway
    // leaves the profile unsaved.
    ImportIntoProfile into(c.profile);
    const RecordImport import =
        RecordImport::read(std::move(bytes), QDate::currentDate(),
                           [&into](const PasswordRecord& r) { into.add(r); });
    // A parse error throws before any save, so rows already added to the profile in memory are
    // never written.
    if (!import.error.isEmpty()) throw Failure(QStringLiteral("%1: %2").arg(fileName, import.error));
    const ImportOutcome& outcome = into.outcome();
    // Only an import that added at least one record saves. A file that added none still prints the
    // report.
    if (outcome.added > 0) c.save(name);
    c.out << importReport(import, outcome) << "\n";
    return 0;
}

int createProfile(Context& c, const QString& name, bool sealed) {
    c.useFolder();
    // No login is needed. If the manager refuses, its reason comes back through the collected
    // messages.
    if (!c.manager.CreateProfile(name, sealed))
        c.failWithMessages(QStringLiteral("profile '%1' was not created").arg(name));
    return 0;
}

int convertProfile(Context& c, const QString& name, bool sealed) {
    c.open(name);
    // This is checked before login, so asking for the state a profile already has fails without a
    // prompt.
    if (c.store.isSealed() == sealed)
        throw Failure(QStringLiteral("profile '%1' is %2 already").arg(name, sealed ? QStringLiteral("sealed") : QStringLiteral("not sealed")));
    c.login();
    c.messages.texts.clear();
    if (!c.waiting.convertTo(sealed))
        c.failWithMessages(QStringLiteral("profile '%1' was not %2").arg(name, sealed ? QStringLiteral("sealed") : QStringLiteral("unsealed")));
    // A non-empty leftBehind makes the command fail even though convertTo succeeded. The message
    // names the profile's new file name.
    if (!c.store.leftBehind().isEmpty())
        c.failWithMessages(QStringLiteral("profile '%1' is now %2, but not cleanly")
                               .arg(name, c.profile.ProfileFileName));
    c.out << QStringLiteral("%1 is now %2\n").arg(name, c.profile.ProfileFileName);
    return 0;
}

int listProfiles(Context& c) {
    // Without a settings file, the folder would be a default nobody chose, so listing stops unless
    // a folder override was given.
    if (!QFileInfo::exists(c.settings.path()) && !c.settings.hasFolderOverride())
        throw Failure(QStringLiteral("no settings yet (%1): run tavrino-cli init, or give --database DIR")
                          .arg(c.settings.path()));
    c.useFolder();
    requireListableFolder(c.store.databaseFolder());
    const QStringList names = c.manager.ListProfiles();
    for (const QString& n : names) {
        c.out << visibleText(n);
        // A name that has both a .dat and a .sealed file is listed once and flagged.
        if (ProfileManager::isAmbiguous(c.manager.listing(), n))
            c.out << QStringLiteral(" (both %1.dat and %1.sealed are there: neither opens until "
                                    "one of them is moved out of the folder)")
                         .arg(visibleText(n));
        c.out << "\n";
    }
    // Marked, with what to do about them; the command as it can be pasted.
    for (const QString& copy : ProfileManager::conflictCopies(c.manager.listing())) {
        // Both names are shell-quoted, so the printed merge command can be pasted as it is.
        const QString of = ProfileManager::conflictCopyOf(copy);
        c.out << QStringLiteral("%1 (a sync tool's conflict copy of %2: tavrino-cli merge %3 %4)\n")
                     .arg(visibleText(copy), visibleText(of), shellQuoted(of), shellQuoted(copy));
    }
    // Named like a profile but no file of its own: never read, said once.
    for (const FolderListing::Other& other : c.manager.listing().others())
        if (ProfileManager::isProfileFileName(other.name))
            c.out << QStringLiteral("%1 (ignored: %2, not a regular file)\n")
                         .arg(visibleText(other.name), other.kind);
    return 0;
}

int fixAccess(Context& c) {
    c.useFolder();
    const QString folder = c.store.databaseFolder();
    requireListableFolder(folder);
    // The folder decides the rule: with shareWithGroup the group gets access too, otherwise only
    // the owner. The same rule is applied to every file.
    const NewFileAccess access = NewFileAccess::forFolder(folder);
    const QString rule = access.shareWithGroup ? QStringLiteral("owner and the folder's group")
                                               : QStringLiteral("owner only");
    QStringList refused;
    // Only profile files and the error log are matched, hidden ones included. Matching is
    // case-sensitive, so a name such as X.DAT is left alone. Sorting by name keeps the output
    // order stable.
    const QStringList files = QDir(folder).entryList(
        {QStringLiteral("*.dat"), QStringLiteral("*.sealed"), QStringLiteral("TavrinoErrors.log")},
        QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
    for (const QString& file : files) {
        // errno is read right after the failed applyToFile, so the reason belongs to that file.
        // Refusals are collected, so every file is tried before the command fails.
        if (access.applyToFile(folder + QLatin1Char('/') + file))
            c.out << QStringLiteral("%1: %2\n").arg(file, rule);
        else
            refused << QStringLiteral("%1 (%2)").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!refused.isEmpty())
        throw Failure(QStringLiteral("could not change %1; its owner can run this command")
                          .arg(refused.join(QStringLiteral(", "))));
    return 0;
}

int initDatabase(Context& c, const QString& folderOption) {
    // Without a folder option, the default is used only to fill in missing settings keys. An
    // existing Database setting is kept.
    const QString folder =
        folderOption.isEmpty() ? SettingsStore::defaultDatabaseFolder() : folderOption;
    if (!c.settings.createMissingKeys(folder))
        throw Failure(QStringLiteral("cannot write the settings file %1").arg(c.settings.path()));
    const QString before = c.settings.GetDatabaseFolder();
    // Comparing as QDir means the same folder written differently does not count as a switch. A
    // new folder is stored as an absolute path.
    if (!folderOption.isEmpty() && QDir(before) != QDir(folderOption)) {
        const QString chosen = QFileInfo(folderOption).absoluteFilePath();
        if (!c.settings.WriteSetting(QStringLiteral("Database"), chosen))
            throw Failure(QStringLiteral("cannot write the settings file %1").arg(c.settings.path()));
        c.out << QStringLiteral("database folder switched from %1 to %2\n").arg(before, chosen);
    }
    const QString database = c.settings.GetDatabaseFolder();
    // existed is taken before mkpath, so permissions are narrowed only on a folder this command
    // made, never on one the user already had.
    const bool existed = QFileInfo::exists(database);
    if (!QDir().mkpath(database))
        throw Failure(QStringLiteral("cannot create the database folder %1").arg(database));
    // Passwords live here: a folder we make is the user's alone. Sharing it
    // with a group is the user's choice (chmod g+rwx), and new profiles follow.
    if (!existed)
        QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    c.useFolder();
    // A Default profile is made only when the folder holds no profiles, so running init again
    // never adds a second one.
    if (ProfileManager::scan(database).isEmpty()) {
        if (!c.manager.CreateProfile(QStringLiteral("Default")))
            c.failWithMessages(QStringLiteral("cannot create the first profile"));
        c.out << QStringLiteral("created profile Default in %1 (password QUILT)\n").arg(database);
    }
    c.out << QStringLiteral("settings: %1\ndatabase folder: %2\n").arg(c.settings.path(), database);
    return 0;
}

int changePassword(Context& c, const QString& name) {
    c.open(name);
    c.login();
    const QString first = c.readLine(QStringLiteral("New password: "));
    const QString again = c.readLine(QStringLiteral("New password again: "));
    // The two entries must match exactly, before any trimming. The stored password is the trimmed
    // first entry.
    if (first != again) throw Failure(QStringLiteral("the two new passwords differ; nothing changed"));
    if (first.trimmed().isEmpty()) throw Failure(QStringLiteral("a password can not be empty"));
    // This call is made only for its throw: a password containing "|" could not be stored.
    fieldValue(first, QStringLiteral("password"));
    SecuritySettings& security = c.profile.Security;
    security.Password = first.trimmed();
    // The answer every new profile knows opens nothing once the password is one's own.
    if (security.Questions.count() > 0 &&
        std::any_of(security.Questions.lines().cbegin(), security.Questions.lines().cend(),
                    SecuritySettings::isDefaultQuestion))
        c.err << QStringLiteral("note: the default secret question is still in place; set your own "
                                "in the window's setup (it no longer opens the profile)\n");
    c.save(name);
    c.out << QStringLiteral("changed the password of %1\n").arg(name);
    return 0;
}

} // namespace tavrino::cli
