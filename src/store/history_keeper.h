#pragma once

#include "store/history_format.h"
#include "store/profile.h"
#include "store/record_history.h"
#include "store/sealed_format.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrino {

class Clock;
class TextCipher;
struct NewFileAccess;
class SaveProtocol;

// Keeps what every save of a profile replaces: the earlier versions of its
// records and the records it deletes, in the history file beside it, written
// under the save's lock before the new profile file lands. A save by a
// workstation that keeps no history (the Windows version) is recorded by the
// next save here that sees it, as far as the versions this workstation saw
// show it.
// A sealed profile's history is hidden under a key only its content key
// gives; a compatible one's as the profile hides its own.
class HistoryKeeper {
public:
    HistoryKeeper(TextCipher& cipher, const Clock& clock);

    // Who saves here, as the history names it: "user@host".
    static QString workstationAuthor();
    void setAuthor(const QString& by) { m_author = by; }

    // The keys of the sealed profile opened or about to be saved; null for
    // a compatible one. The history goes under them from the next save on
    // (a file under the keys before a login change, or under the cipher
    // before the profile was sealed, is written anew).
    void useKeys(const SealedFormat::Keys* keys);

    // A version of the profile this workstation read or saved: its file's
    // bytes and the records they hold.
    void saw(const QByteArray& file, const RecordList& records);
    // The profile file a save just locked (its bytes).
    void locked(const QByteArray& file) { m_lockedDigest = HistoryFormat::digestOf(file); }

    // Under the profile's lock, before newFile lands in place of the locked
    // file, whose records were replaced: keeps what the save replaces.
    // errno or 0; the save must not land without it. It may run beside the
    // save's own writing (it touches nothing of the store's): a history
    // written anew goes to aside (SaveProtocol::beginTemporary), which
    // land() then puts in place, on the save's thread, before the profile
    // lands. Either land() or notLanded() follows, and saved() once the
    // profile landed.
    int record(const QString& profilePath, std::int32_t replacedStamp, const RecordList& replaced,
               const QByteArray& newFile, std::int32_t newStamp, const RecordList& next,
               const NewFileAccess& access, const QString& aside);
    int land(SaveProtocol& protocol, const QString& aside);
    void notLanded(SaveProtocol& protocol, const QString& aside);
    void saved();

    // The history as the profile file last read or saved here stands.
    int read(const QString& profilePath, RecordHistory& out, HistoryRules& rules) const;

    // "Delete for good": the next save drops the deleted record's line and
    // its earlier versions from the file for good.
    void forget(const QString& line);
    // A version of ours a conflict's answer set aside ("Keep theirs"): the
    // next save keeps it as replaced by theirs.
    void setAside(const QString& mine, const QString& theirs);
    // A sync tool's copy of the history file (two members saved apart): the
    // next save takes what it has in, and removes it.
    void takeInCopy(const QString& path);
    // The rules the next save writes (setup's choice); the file's own until set.
    void setRules(const HistoryRules& rules);
    // The rules in force: those set, else the file's (its last batch), else
    // the defaults.
    HistoryRules rules(const QString& profilePath) const;

    // A lock or another profile: the versions seen are wiped from memory.
    void forgetSeen();

private:
    // The copies taken in go into a tidy's versions; the paths of those read.
    QStringList takeCopies(RecordHistory& into);
    HistoryFormat::KeyCover cover() const;

    struct Seen {
        QByteArray digest;
        RecordList records;
    };

    TextCipher& m_cipher;
    const Clock& m_clock;
    QString m_author;
    QList<Seen> m_seen; // newest last
    QByteArray m_lockedDigest;
    QByteArray m_currentDigest;
    QByteArray m_recorded; // the file the last record() digested, till saw() takes it
    QList<RecordVersion> m_pending; // set aside, or forgotten, for the next save
    std::optional<HistoryRules> m_rules;
    QStringList m_copies;
    QStringList m_copiesIn; // taken into a history written anew, not yet landed
    std::pair<QString, QString> m_landing; // that history: written aside, and where it goes
    QByteArray m_recordedDigest; // of the file the last record() was for
    // Derived from the sealed profile's content key; former: before the
    // login changed it (or the profile was unsealed), until a save rewrote.
    SecretBytes m_sealedKey;
    SecretBytes m_formerSealedKey;
    bool m_sealed = false;
};

} // namespace tavrino
