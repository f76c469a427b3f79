#include "profile_store.h"

#include "crypto/text_cipher.h"
#include "shell/error_log.h"
#include "store/file_ops.h"
#include "store/format_conversion.h"
#include "store/held_file.h"
#include "store/history_keeper.h"
#include "store/history_recording.h"

#include <QFileInfo>

#include <cerrno>

namespace tavrino {
namespace {
QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}
} // namespace

ProfileStore::ProfileStore(Profile& profile, ErrorLog& log, TextCipher& cipher, const Clock& clock)
    : m_open(profile, log, cipher, clock), m_reader(m_open) {
    m_open.protocol.setMovedCheck([this](const QString& path, const QByteArray& backupContent) {
        return FormatConversion::landedBeside(*this, path, backupContent);
    });
}

void ProfileStore::setDatabaseFolder(const QString& folder) {
    m_open.protocol.setFolder(folder);
    m_open.log.setFolder(folder);
}

QList<Message> ProfileStore::takeNotices() {
    return m_open.notices.take();
}

StoreStep ProfileStore::save(bool lastAttempt) {
    m_open.profile->ProfileSaved = false;
    m_lastSave = SaveOutcome::Failed;
    if (m_open.profile->CreatingProfile) {
        // A new profile is another file: the open one stays held meanwhile.
        writeNewFile();
        return StoreStep::Finished;
    }
    // Only a profile whose records are in memory is written: anything else
    // would save it without them.
    if (!isOpened()) {
        saveFailed(EPERM, QStringLiteral("%1 is not opened").arg(m_open.profile->ProfileFileName));
        return StoreStep::Finished;
    }
    if (FileOps::isReadOnly(m_open.profile->ProfilePath)) {
        saveFailed(EACCES, QStringLiteral("%1 is read-only; it was not changed")
                               .arg(m_open.profile->ProfileFileName));
        return StoreStep::Finished;
    }
    if (const int error = m_open.protocol.lock(m_open.profile->ProfilePath)) {
        // A folder that can't do the lock's step is told at once.
        if (!lastAttempt && !SaveProtocol::isUnsupported(error)) return StoreStep::TryAgain;
        saveFailed(error, HeldFile::describe(error));
        return StoreStep::Finished;
    }
    if (m_open.history) m_open.history->locked(m_open.protocol.lockedContent());
    if (checkStamp()) writeNewFile();
    return StoreStep::Finished;
}

void ProfileStore::cancelSave() {
    m_open.profile->ProfileSaved = false;
    m_lastSave = SaveOutcome::Cancelled;
}

// The locked file's stamp is read once: the bytes are in memory, and reading
// them again could not change what they say.
bool ProfileStore::checkStamp() {
    ProfileFormat::ReadOutcome outcome;
    const std::int32_t version =
        codecFor(m_open.profile->ProfileFileName).stampOf(m_open.protocol.lockedContent(), outcome);
    m_open.notices.checksumFailures(outcome.checksumFailures, m_open.profile->ProfileFileName);
    if (outcome.kind == ProfileFormat::ReadOutcome::InvalidData) {
        // The profile goes back under its name first: the message waits for
        // OK and the program then ends, and nobody may find only the ".bak".
        m_open.protocol.unlock();
        m_open.cipher.invalidData();
    }
    if (version == -1) {
        if (outcome.kind == ProfileFormat::ReadOutcome::ReadError) {
            m_open.notices.versionUnreadable(outcome.errorNumber, outcome.errorDescription);
        }
        // Nothing is known about the file, so the unsaved change is kept.
        saveFailed(EIO, QStringLiteral("The change stamp of %1 can not be read")
                            .arg(m_open.profile->ProfileFileName));
        return false;
    }
    if (version != m_open.profile->ChangeStamp) {
        conflict();
        return false;
    }
    m_open.protocol.releaseLockedContent();
    return true;
}

void ProfileStore::forgetOpened() {
    m_open.keys.forget();
    if (m_open.history) m_open.history->forgetSeen();
    m_open.unopened = QByteArray();
    m_open.profile->wipeContent();
    m_open.base.Security.wipe();
    m_open.base.Categories.wipe();
    m_open.base.Records.wipe();
    m_conflicts.clear();
}

// Another workstation saved since we last read: our change is applied to its
// version, and saved under the lock we hold, unless both changed the same
// record (the user chooses) or it changed the login (we must log in again).
void ProfileStore::conflict() {
    const ProfileContent base = m_open.base;
    const ProfileContent mine = m_open.profile->content();
    m_open.profile->ProfileLoaded = false;
    if (!m_reader.readContent(m_open.protocol.lockedContent(), true) ||
        !base.Security.sameLogin(m_open.profile->Security)) {
        const bool kept = m_open.profile->ProfileLoaded && ProfileMerge::hasChanges(base, mine);
        if (kept) m_kept.keep(m_open.profile->ProfileFileName, {base, mine});
        m_lastSave = SaveOutcome::ConflictLogin;
        m_open.notices.add(
            QStringLiteral(
                "The profile has been modified by another user.\r\nYou will have to login again.") +
            (kept ? QStringLiteral("\r\nYour change is kept and will be saved once you "
                                   "have logged in.")
                  : QString()));
        // Back under its own name: the re-read content is what is open.
        m_open.protocol.unlock();
        return;
    }
    const MergeResult result = ProfileMerge::merge(base, mine, m_open.profile->content());
    m_open.profile->setContent(result.merged);
    if (!result.conflicts.isEmpty()) {
        m_conflicts = result.conflicts;
        m_lastSave = SaveOutcome::NeedsChoice;
        // Nobody waits on us while the user thinks.
        m_open.protocol.unlock();
        return;
    }
    writeNewFile();
    if (m_lastSave != SaveOutcome::Saved) return;
    m_lastSave = SaveOutcome::Merged;
    // Nothing else of ours was dropped: the caller says it was merged.
    if (result.loginDropped)
        m_open.notices.add(
            QStringLiteral("Another user saved this profile meanwhile and changed its login: "
                           "your change was added to their version, with their login; your "
                           "change of the login was dropped."));
}

ProfileStore::Refresh ProfileStore::takeNewer(const QByteArray& look, const QByteArray& content) {
    if (!m_open.profile->ProfileLoaded || !isOpened()) return Refresh::Unchanged;
    Profile theirs;
    const Refresh refresh = m_open.live.examine(
        look, content, codecFor(m_open.profile->ProfileFileName), *m_open.profile,
        [this] { return isOpened(); }, theirs);
    if (refresh != Refresh::Updated) return refresh;
    m_open.profile->setContent(theirs.content());
    m_open.setBase();
    m_open.shelve(m_open.profile->ProfilePath, m_open.profile->ChangeStamp, content);
    return refresh;
}

QList<MergeConflict> ProfileStore::takeConflicts() {
    QList<MergeConflict> conflicts;
    conflicts.swap(m_conflicts);
    return conflicts;
}

void ProfileStore::resolve(const MergeConflict& conflict, ConflictChoice choice) {
    ProfileMerge::resolve(m_open.profile->Records, conflict, choice);
    // Our version is set aside, not lost: the history keeps it.
    if (m_open.history && choice == ConflictChoice::KeepTheirs && !conflict.mine.isEmpty())
        m_open.history->setAside(conflict.mine, conflict.theirs);
}

void ProfileStore::restore(const Snapshot& snapshot) {
    m_open.profile->setContent(snapshot.content);
    m_open.base = snapshot.base;
}

bool ProfileStore::hasPendingChange() const {
    return m_kept.has(m_open.profile->ProfileFileName);
}

bool ProfileStore::takePendingChange() {
    const KeptChanges::Change* pending = m_kept.find(m_open.profile->ProfileFileName);
    if (!pending) return false;
    const MergeResult result =
        ProfileMerge::merge(pending->base, pending->mine, m_open.profile->content());
    m_open.profile->setContent(result.merged);
    m_conflicts = result.conflicts;
    return true;
}

void ProfileStore::writeNewFile() {
    const bool creating = m_open.profile->CreatingProfile;
    const std::int32_t stamp = ChangeStamp::next(m_open.profile->ChangeStamp);
    // A conversion writes the other format's file; the lock stays on this one.
    const QString target =
        m_convertTo.isEmpty() ? m_open.profile->ProfilePath : pathOf(m_convertTo);
    QString why;
    const QByteArray content =
        codecFor(fileNameOf(target)).encode(*m_open.profile, stamp, creating, why);
    if (content.isNull()) {
        const bool notOpened =
            !creating && SealedFormat::isSealedName(target) && !m_open.keys.hasKeys();
        saveFailed(notOpened ? EACCES : EINVAL, why);
        return;
    }
    // Written, it could never be opened again, here or anywhere.
    if (content.size() > m_maxFileBytes) {
        saveFailed(EFBIG, QStringLiteral("%1 would be %2 MB, larger than a profile can be read back "
                                         "(%3 MB); nothing was saved")
                              .arg(fileNameOf(target))
                              .arg(content.size() / (1024 * 1024))
                              .arg(m_maxFileBytes / (1024 * 1024)));
        return;
    }
    // The new file gets the rights of the one it replaces; a new profile
    // those of the folder.
    NewFileAccess access;
    if (creating || !m_open.protocol.lockedAccess(access)) {
        access = NewFileAccess::forFolder(databaseFolder());
        if (!creating)
            FileOps::accessOf(m_open.profile->ProfilePath + QStringLiteral(".bak"), access);
    }
    // What the new file replaces is kept before it lands, and written while
    // the new file is (on a network folder each costs round trips): a save
    // cut off before landing leaves a batch the history tells from one that
    // landed. It goes under the keys of the file written, so that sealing a
    // profile seals its history at once.
    std::optional<HistoryRecording> recording;
    if (m_open.history && !creating) {
        m_open.history->useKeys(SealedFormat::isSealedName(target) ? m_open.keys.keys() : nullptr);
        recording.emplace(*m_open.history, m_open.protocol,
                          [this, &content, stamp, &access](const QString& aside) {
                              return m_open.history->record(m_open.profile->ProfilePath,
                                                            m_open.base.ChangeStamp,
                                                            m_open.base.Records, content, stamp,
                                                            m_open.profile->Records, access, aside);
                          });
    }
    const int error =
        creating ? m_open.protocol.create(target, content, access)
                 : m_open.protocol.commit(content, access, target,
                                          recording ? recording->lander() : std::function<int()>());
    if (const int historyError = recording ? recording->finish(error) : 0) {
        saveFailed(historyError,
                   QStringLiteral("The history of %1 could not be written (%2); "
                                  "nothing was saved")
                       .arg(m_open.profile->ProfileFileName, HeldFile::describe(historyError)));
        return;
    }
    if (error) {
        saveFailed(error, HeldFile::describe(error));
        return;
    }
    m_open.profile->ChangeStamp = stamp;
    m_open.profile->ProfileSaved = true;
    m_open.shelve(target, stamp, content);
    // Whatever change was kept for this profile went in with this save.
    if (!creating && m_convertTo.isEmpty()) m_kept.discard(m_open.profile->ProfileFileName);
    m_lastSave = SaveOutcome::Saved;
    m_leftBehind.clear();
    if (const int left = creating ? 0 : m_open.protocol.backupLeftBehind()) reportLeftBehind(left);
    if (!creating && m_convertTo.isEmpty()) {
        m_open.setBase();
        m_open.live.knew(FileOps::lookOf(target));
    }
}

// The new file stands; the old one could not be removed. After a save that
// is a lock others wait out; after a conversion it is the old format's
// copy, which must not be left unnoticed (a sealed profile readable beside it).
void ProfileStore::reportLeftBehind(int number) {
    const QString backup = m_open.profile->ProfileFileName + QStringLiteral(".bak");
    const QString description =
        QStringLiteral("%1 could not be removed: %2").arg(backup, HeldFile::describe(number));
    m_open.log.LogError(QStringLiteral("Writetofile"), number, description);
    if (m_convertTo.isEmpty()) return;
    m_leftBehind = m_open.profile->ProfilePath + QStringLiteral(".bak");
    m_open.notices.add(
        QStringLiteral("%1 was written, but %2, its copy in the old format, could not be "
                       "removed (%3). Remove it by hand.")
            .arg(m_convertTo, backup, HeldFile::describe(number)),
        QStringLiteral("WriteToFile"));
}

void ProfileStore::saveFailed(int number, const QString& description) {
    m_open.profile->ProfileSaved = false;
    m_open.protocol.unlock();
    m_lastSave = SaveOutcome::Failed;
    m_open.log.LogError(QStringLiteral("Writetofile"), number, description);
    if (SaveProtocol::isUnsupported(number) && !m_open.protocol.failedStep().isEmpty()) {
        // Not a passing state nor a fault of the program: the folder's file
        // system lacks a step every save needs.
        m_open.notices.add(
            QStringLiteral("%1 was not saved: the file system of the folder %2 refused to %3 "
                           "(%4, %5). Every save needs that step to keep other workstations' "
                           "saves apart; nothing in the folder was changed. Share the folder "
                           "through a file system that offers it (a local disk, NFS, sshfs).")
                .arg(m_open.profile->ProfileFileName, databaseFolder(),
                     m_open.protocol.failedStep(), HeldFile::describe(number))
                .arg(number),
            QStringLiteral("WriteToFile"));
        return;
    }
    m_open.notices.saveError(number, description);
}

} // namespace tavrino
