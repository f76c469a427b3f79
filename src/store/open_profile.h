#pragma once

#include "store/key_custody.h"
#include "store/live_view.h"
#include "store/profile.h"
#include "store/profile_codec.h"
#include "store/save_protocol.h"
#include "store/stamp_memory.h"
#include "store/store_notices.h"

#include <QByteArray>
#include <QString>

namespace tavrino {

class Clock;
class ErrorLog;
class HistoryKeeper;
class TextCipher;
class VersionShelf;

// The open profile as reading and saving it share it: the profile in
// memory, its file's two formats and the save protocol, what the user is to
// be told, the version last read or saved (the base), and where each
// version read or saved is kept.
struct OpenProfile {
    OpenProfile(Profile& profile, ErrorLog& log, TextCipher& cipher, const Clock& clock);
    OpenProfile(const OpenProfile&) = delete;
    OpenProfile& operator=(const OpenProfile&) = delete;

    // The format of a file of this profile, by its name.
    ProfileCodec& codecFor(const QString& fileName);
    bool isSealed() const;
    // The records are in memory: a sealed profile's key unwrapped, a
    // compatible one's records decrypted after its login.
    bool isOpened() const { return isSealed() ? keys.hasKeys() : unopened.isNull(); }
    QString pathOf(const QString& fileName) const {
        return protocol.folder() + QLatin1Char('/') + fileName;
    }
    // The profile in memory is the version last read or saved: what
    // another workstation's save is merged against.
    void setBase();
    // A version read or saved: put aside (a sync tool's copy is merged
    // against it) and, once opened, shown to the history.
    void shelve(const QString& path, std::int32_t stamp, const QByteArray& bytes);

    Profile* profile;
    ErrorLog& log;
    TextCipher& cipher;
    KeyCustody keys;
    CompatibleCodec compatible;
    SealedCodec sealed;
    SaveProtocol protocol;
    StoreNotices notices;
    ProfileContent base;
    StampMemory stamps;
    LiveView live;
    // A compatible file as read at the open, until the login decrypts its
    // records; null otherwise.
    QByteArray unopened;
    const VersionShelf* shelf = nullptr;
    HistoryKeeper* history = nullptr;
};

} // namespace tavrino
