#pragma once

#include "shell/message_service.h"
#include "store/kept_changes.h"
#include "store/open_profile.h"
#include "store/profile_merge.h"
#include "store/profile_reader.h"

#include <QList>

#include <functional>

namespace tavrino {

// How the last save ended.
enum class SaveOutcome {
    Saved,
    Merged,        // another workstation saved first: the change went into its version
    NeedsChoice,   // ... and changed the same record: the user must choose (conflicts())
    Failed,        // nothing reached the disk; the profile in memory is unchanged by it
    ConflictLogin, // another workstation changed the login: its profile was read instead
    Cancelled,     // the user stopped waiting for another workstation's save; nothing saved
};

// The change is still only in memory: nothing reached the disk, and
// memory is as it was before the save.
inline bool changeKept(SaveOutcome outcome) {
    return outcome == SaveOutcome::Failed || outcome == SaveOutcome::Cancelled;
}

// The open profile and its file: reads it into the Profile (ProfileReader,
// which also opens it with a login), and saves the Profile back through the
// shared-folder protocol in the file's format, merging another
// workstation's save made meanwhile.
//
// It never shows a window and never waits: each read or save attempt returns
// at once, and what the user should be told is kept as notices for the
// caller to show once the attempt is over (takeNotices).
class ProfileStore {
public:
    static constexpr int Attempts = 5;
    static constexpr int RetryPauseMs = 3000;

    ProfileStore(Profile& profile, ErrorLog& log, TextCipher& cipher, const Clock& clock);

    Profile& profile() { return *m_open.profile; }
    // The profile the store reads into and saves from: a window runs a step
    // off its thread on a copy, and puts its own back once the step is done.
    void useProfile(Profile& profile) { m_open.profile = &profile; }
    StampMemory& stampMemory() { return m_open.stamps; }
    SaveWatch& saveWatch() { return m_open.protocol.saveWatch(); }
    // The largest file a save writes: what every read takes (smaller in tests).
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }
    // Where tests put another workstation's step, or a folder that hangs.
    SaveProtocol& protocol() { return m_open.protocol; }

    // The folder of the profiles and of the error log.
    QString databaseFolder() const { return m_open.protocol.folder(); }
    void setDatabaseFolder(const QString& folder);
    QString pathOf(const QString& fileName) const { return m_open.pathOf(fileName); }

    // One attempt to read the profile named ProfileFileName; ProfileLoaded
    // tells how a finished one went. TryAgain while a save is in progress
    // (never on the last attempt, which reports the profile in use).
    // forLogin: a compatible profile's records stay encrypted until logIn or
    // logInByAnswers succeeds (isOpened() tells); a sealed one's always do.
    StoreStep read(bool showErrors, bool lastAttempt, bool forLogin = false) {
        return m_reader.read(showErrors, lastAttempt, forLogin);
    }
    // The folder as listed just before the next read: that read's first
    // looks go by the names (one round trip on a network folder, not many).
    void useListing(const FolderListing* listing) { m_reader.useListing(listing); }
    // Starts reading the file the first read will be of, on a thread of its
    // own (the window is built meanwhile); that read takes what it found when
    // the file has not changed since.
    void readAhead(const QString& fileName) { m_reader.readAhead().start(pathOf(fileName)); }
    ProfileReadAhead& readAheadOf() { return m_reader.readAhead(); }
    // The last finished read failed in a way that ends the use of the profile.
    bool readFailed() const { return m_reader.readFailed(); }
    // ... and the notices said why and what to do (another workstation was
    // saving it or held it, which passes; two files claim the profile).
    bool readExplained() const { return m_reader.readExplained(); }

    // One attempt to save the whole profile; TryAgain while another save
    // holds it (never on the last attempt). ProfileSaved and lastSaveOutcome
    // tell how a finished one went.
    StoreStep save(bool lastAttempt);
    SaveOutcome lastSaveOutcome() const { return m_lastSave; }
    void cancelSave();

    // After NeedsChoice: the profile holds the other workstation's version
    // with every change of ours that met no conflict; each conflict is
    // settled with resolve, then saved again.
    QList<MergeConflict> takeConflicts();
    void resolve(const MergeConflict& conflict, ConflictChoice choice);

    // The profile as it was at some moment, with the version it was based
    // on: what a save that ends with nothing saved goes back to.
    struct Snapshot {
        ProfileContent content;
        ProfileContent base;
    };
    Snapshot snapshot() const { return {m_open.profile->content(), m_open.base}; }
    void restore(const Snapshot& snapshot);

    // A change that met another workstation's new login waits for the next
    // login to this profile; then takePendingChange merges it into what
    // that login read, to be saved. False when there is none. It stays kept
    // until a save of it lands (writeNewFile forgets it then).
    bool hasPendingChange() const;
    bool takePendingChange();
    // Every profile's kept change: what closing the program would lose.
    KeptChanges& keptChanges() { return m_kept; }

    // What the user should be told about the last steps, oldest first.
    QList<Message> takeNotices();

    // A sealed profile (NAME.sealed) reads as far as its header until a
    // login opens it. These check a login on the open profile and, for a
    // sealed one, decrypt it with it; false for a wrong login.
    bool isSealed() const { return m_open.isSealed(); }
    // The records are in memory: a sealed profile's key unwrapped, a
    // compatible one's records decrypted after its login.
    bool isOpened() const { return m_open.isOpened(); }
    bool logIn(const QString& userId, const QString& password, const QString& pin) {
        return m_reader.logIn(userId, password, pin);
    }
    bool logInByAnswers(const QStringList& typedAnswers) {
        return m_reader.logInByAnswers(typedAnswers);
    }
    // One attempt of either: a sealed profile is read again at its login,
    // and that read may meet another workstation's save (TryAgain, never on
    // the last attempt). loggedIn tells how a finished one went.
    StoreStep tryLogIn(const std::function<bool()>& login, bool lastAttempt, bool& loggedIn) {
        return m_reader.tryLogIn(login, lastAttempt, loggedIn);
    }
    // A lock, or another profile: what opened the sealed one is forgotten.
    void forgetKeys() { m_open.keys.forget(); }
    // A lock: the keys, the login, the answers and the records go from
    // memory, overwritten. A change waiting for the next login stays.
    void forgetOpened();
    KeyCustody& keys() { return m_open.keys; }

    // A conversion saves to the other format's file (conversionTarget) under
    // the lock of this one, which goes once the new file is complete.
    void setConversionTarget(const QString& fileName) { m_convertTo = fileName; }
    // After a conversion that landed: the old format's file that could not be
    // removed (empty when it was).
    const QString& leftBehind() const { return m_leftBehind; }

    // The live view of the file (LiveView): content is what the file at
    // look held, taken into the profile when it is a whole newer save.
    using Refresh = LiveView::Refresh;
    QByteArray knownLook() const { return m_open.live.knownLook(); }
    Refresh takeNewer(const QByteArray& look, const QByteArray& content);

    // Looks beside datPath for what a save left: recovers an abandoned one.
    // False while somebody's save is still in progress there.
    bool settle(const QString& datPath) { return m_open.protocol.settle(datPath); }

    // Where each version read or saved is put aside (a sync tool's copy is
    // merged against them); none when not set.
    void setVersionShelf(const VersionShelf* shelf) { m_open.shelf = shelf; }
    const VersionShelf* versionShelf() const { return m_open.shelf; }
    // What keeps the records' earlier versions at each save; none when not set.
    void setHistoryKeeper(HistoryKeeper* keeper) { m_open.history = keeper; }
    HistoryKeeper* historyKeeper() const { return m_open.history; }

    // The format of a file of this profile, by its name.
    ProfileCodec& codecFor(const QString& fileName) { return m_open.codecFor(fileName); }
    // The file's content as this instance last read or saved it.
    const ProfileContent& base() const { return m_open.base; }

private:
    bool checkStamp();
    void reportLeftBehind(int number);
    void conflict();
    void writeNewFile();
    void saveFailed(int number, const QString& description);

    OpenProfile m_open;
    ProfileReader m_reader;
    SaveOutcome m_lastSave = SaveOutcome::Saved;
    QList<MergeConflict> m_conflicts;
    KeptChanges m_kept;
    QString m_convertTo; // the file a conversion writes, while it does
    QString m_leftBehind;
    qint64 m_maxFileBytes = ProfileFormat::MaxFileBytes;
};

} // namespace tavrino
