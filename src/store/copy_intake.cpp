/*
 * Merges the conflict copies a sync tool left of the open profile into it, and reports what that
 * did. readCopies may first read and check each copy, caching the verdict and content by path in
 * m_read. takeIn then walks the same copies, and takeFile takes each from that cache or reads it
 * fresh. takeFile merges it three-way against a kept version older than both, or without one adds
 * what only the copy has, and records its path in m_takenPaths. takeIn drops the cache and passes
 * history copies to the history keeper; removeTaken, called last, deletes the merged copies.
 */
#include "copy_intake.h"

#include "shell/visible_text.h"
#include "store/copy_reader.h"
#include "store/file_ops.h"
#include "store/folder_listing.h"
#include "store/held_file.h"
#include "store/history_keeper.h"
#include "store/profile_manager.h"
#include "store/profile_store.h"
#include "store/version_shelf.h"

#include <algorithm>

namespace tavrino {

namespace {
// Only exactly 1 takes the singular: counted(3, "copy", "copies") gives "3 copies", and 0 gives "0
// copies".
QString counted(int n, const QString& one, const QString& many) {
    return n == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(n) + many;
}

// A sync tool names a copy of NAME.history as it names one of NAME.dat.
QStringList historyCopies(const FolderListing& listing, const QString& name) {
    // A history file name has the ending cut off and ".dat" put on, and counts as a copy when
    // conflictCopyOf of that name gives name.
    const QLatin1String ending(HistoryFormat::FileEnding);
    QStringList copies;
    for (const QString& fileName : listing.names())
        if (fileName.endsWith(ending) &&
            ProfileManager::conflictCopyOf(fileName.chopped(ending.size()) + QStringLiteral(".dat")) == name)
            copies << fileName;
    return copies;
}
} // namespace

// Builds at most two clauses, joined by "; ": one for the copies taken and one for those left.
// With neither, the line stays empty.
QString IntakeOutcome::summary() const {
    QStringList parts;
    if (!taken.isEmpty()) {
        QStringList what;
        if (added) what << counted(added, QStringLiteral("record added"), QStringLiteral("records added"));
        if (changed) what << QStringLiteral("%1 changed").arg(changed);
        if (removed) what << QStringLiteral("%1 removed").arg(removed);
        // A copy that brought nothing still gets a clause, so the user sees it was taken.
        if (what.isEmpty()) what << QStringLiteral("nothing new");
        what << (conflicts ? counted(conflicts, QStringLiteral("conflict"), QStringLiteral("conflicts"))
                           : QStringLiteral("no conflicts"));
        parts << QStringLiteral("Took in %1 left by a sync tool: %2")
                     .arg(counted(taken.size(), QStringLiteral("copy"), QStringLiteral("copies")),
                          what.join(QStringLiteral(", ")));
        // Only copies merged without a base fill broughtBack, so this clause appears only when at
        // least one was merged that way.
        if (!broughtBack.isEmpty()) {
            QStringList named;
            for (const QString& d : broughtBack) named << QLatin1Char('"') + visibleText(d) + QLatin1Char('"');
            parts << QStringLiteral("with no earlier version kept here to merge against, nothing "
                                    "was removed and these came from a copy (delete any that "
                                    "were deleted here): %1")
                         .arg(named.join(QStringLiteral(", ")));
        }
    }
    if (!left.isEmpty()) {
        // A handful named; a folder full of planted ones makes no endless line.
        constexpr qsizetype Named = 5;
        // With 7 left, the first 5 are named and "and 2 more" follows; with 5 or fewer, all are
        // named.
        QStringList named = left.first(std::min(left.size(), Named));
        if (left.size() > Named) named << QStringLiteral("and %1 more").arg(left.size() - Named);
        parts << QStringLiteral("left %1 in the folder: %2")
                     .arg(counted(left.size(), QStringLiteral("copy"), QStringLiteral("copies")),
                          named.join(QStringLiteral("; ")));
    }
    QString line = parts.join(QStringLiteral("; "));
    // Raises only the first character, so "took in" or "left" starts capitalised; the empty line
    // is skipped so line[0] is never read past its end.
    if (!line.isEmpty()) line[0] = line[0].toUpper();
    return line;
}

CopyIntake::CopyIntake(ProfileStore& store, Resolver resolve)
    : m_store(store), m_resolve(std::move(resolve)) {}

// Verdicts are keyed by full path, so takeIn finds them only for the same file names; any copy not
// read ahead is read when it is taken.
void CopyIntake::readCopies(const FolderListing& listing) {
    for (const QString& fileName : ProfileManager::conflictCopies(listing, m_store.profile().name())) {
        const QString path = m_store.pathOf(fileName);
        ReadCopy read;
        read.refusal = CopyReader(m_store).read(path, read.content);
        m_read.insert(path, read);
    }
}

IntakeOutcome CopyIntake::takeIn(const FolderListing& listing) {
    IntakeOutcome outcome;
    // An earlier call's taken paths not yet removed by removeTaken are forgotten here.
    m_takenPaths.clear();
    const QString name = m_store.profile().name();
    for (const QString& fileName : ProfileManager::conflictCopies(listing, name))
        takeFile(m_store.pathOf(fileName), outcome);
    // The cache is used once: a later takeIn or a direct takeFile reads every copy fresh.
    m_read.clear();
    // Its history's copies go to the save, which takes them in under the
    // profile's lock and removes them; the user is told of the profile's.
    if (HistoryKeeper* keeper = m_store.historyKeeper())
        for (const QString& fileName : historyCopies(listing, name)) {
            keeper->takeInCopy(m_store.pathOf(fileName));
            outcome.historyTaken = true;
        }
    return outcome;
}

// Falls back to reading the file when it was not read ahead, as for a backup passed straight to
// takeFile.
QString CopyIntake::readCopy(const QString& path, ProfileContent& copy) {
    const auto ahead = m_read.constFind(path);
    if (ahead == m_read.cend()) return CopyReader(m_store).read(path, copy);
    copy = ahead->content;
    return ahead->refusal;
}

QString CopyIntake::takeFile(const QString& path, IntakeOutcome& outcome) {
    const QString fileName = path.section(QLatin1Char('/'), -1);
    ProfileContent copy;
    if (QString why = readCopy(path, copy); !why.isEmpty()) {
        // Most reasons name the file already.
        outcome.left << (why.startsWith(fileName)
                             ? visibleText(why)
                             : QStringLiteral("%1 (%2)").arg(visibleText(fileName), visibleText(why)));
        // The refused copy is only listed in outcome.left; nothing is merged and its path is not
        // kept for removal.
        return why;
    }
    Profile& profile = m_store.profile();
    const ProfileContent current = profile.content();
    ProfileContent base;
    bool hasBase = false;
    if (const VersionShelf* shelf = m_store.versionShelf()) {
        // The kept version must lie below both change stamps to serve as the common ancestor.
        const QString basePath = shelf->baseBelow(profile.ProfilePath, copy.ChangeStamp,
                                                  current.ChangeStamp);
        // A kept version that no longer opens (another login since) is none.
        hasBase = !basePath.isEmpty() && CopyReader(m_store).read(basePath, base).isEmpty();
    }
    MergeResult result;
    if (hasBase) {
        // Each conflict is put to m_resolve and settled in the merged records before the profile
        // is touched.
        result = ProfileMerge::merge(base, copy, current);
        for (const MergeConflict& conflict : std::as_const(result.conflicts))
            ProfileMerge::resolve(result.merged.Records, conflict, m_resolve(conflict));
    } else {
        // Without a base, records only the copy has are added, and their descriptions are kept to
        // be named in the summary.
        result = ProfileMerge::mergeCopy(current, copy);
        outcome.broughtBack << result.addedDescriptions;
        ++outcome.withoutBase;
    }
    // The merged content keeps the profile's own ChangeStamp, so the copy's stamp never reaches
    // the profile. A copy that changed nothing then leaves profileChanged false.
    result.merged.ChangeStamp = current.ChangeStamp;
    if (ProfileMerge::hasChanges(current, result.merged)) {
        profile.setContent(result.merged);
        outcome.profileChanged = true;
    }
    outcome.added += result.added;
    // Fields merged from both sides count as changes too.
    outcome.changed += result.changed + result.fieldMerged;
    outcome.removed += result.deleted;
    outcome.conflicts += result.conflicts.size();
    outcome.taken << fileName;
    // The path is kept so that removeTaken can delete the copy once the merged profile has been
    // saved.
    m_takenPaths << path;
    return {};
}

// Each removal is retried through whileOthersLook while the file is held elsewhere. A failure is
// reported by file name with HeldFile::describe. The list is emptied even when some fail, so a
// later call does not retry them.
QStringList CopyIntake::removeTaken() {
    QStringList failures;
    for (const QString& path : std::as_const(m_takenPaths))
        if (const int error = FileOps::whileOthersLook([&] { return FileOps::remove(path); }))
            failures << QStringLiteral("%1 (%2)").arg(visibleText(path.section(QLatin1Char('/'), -1)),
                                                     HeldFile::describe(error));
    m_takenPaths.clear();
    return failures;
}

} // namespace tavrino
