#pragma once

#include "store/profile.h"

#include <QByteArray>

#include <functional>

namespace tavrino {

class ProfileCodec;

// The live view of the open profile's file: how it looked when this
// instance last read or saved it, and what a look at it now (taken
// anywhere, even off the window's thread) makes of a save made elsewhere.
// Only a whole, newer save under the same login is taken in; a file cut off
// or being written waits for the next look.
class LiveView {
public:
    enum class Refresh { Unchanged, Updated, LoginChanged };

    const QByteArray& knownLook() const { return m_known; }
    // The file looked so when this instance read or saved it.
    void knew(const QByteArray& look) { m_known = look; }

    // content is what the file at look held; mine the open profile, whose
    // records are in memory while opened() says so (reading a profile sealed
    // anew makes the codec forget its key). Updated: their version is in
    // theirs, to be taken in.
    Refresh examine(const QByteArray& look, const QByteArray& content, ProfileCodec& codec,
                    const Profile& mine, const std::function<bool()>& opened, Profile& theirs);

private:
    QByteArray m_known;
};

} // namespace tavrino
