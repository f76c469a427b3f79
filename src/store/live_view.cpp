/*
 * Judges a fresh look at the profile's file against the last one known. A look is remembered only
 * once its file has been judged, so a file cut off, damaged or sealed anew is looked at again next
 * time.
 */
#include "live_view.h"

#include "store/profile_codec.h"

namespace tavrino {

LiveView::Refresh LiveView::examine(const QByteArray& look, const QByteArray& content,
                                    ProfileCodec& codec, const Profile& mine,
                                    const std::function<bool()>& opened, Profile& theirs) {
    if (look.isEmpty() || look == m_known) return Refresh::Unchanged;
    ProfileFormat::ReadOutcome stampOutcome;
    const std::int32_t stamp = codec.stampOf(content, stampOutcome);
    if (stamp == -1) return Refresh::Unchanged; // cut off or being written: the next look
    // The stamp is our own, so the look is remembered without decoding the file.
    if (stamp == mine.ChangeStamp) {
        m_known = look;
        return Refresh::Unchanged;
    }
    theirs.ProfileFileName = mine.ProfileFileName;
    theirs.ProfilePath = mine.ProfilePath;
    const ProfileCodec::Decoded decoded = codec.decode(content, theirs);
    // This is checked before damage, so a file our key no longer opens reports a login change even
    // when only its header was read.
    if (!opened()) return Refresh::LoginChanged; // sealed anew: our key no longer opens it
    if (decoded.damaged || decoded.headerOnly ||
        decoded.outcome.kind != ProfileFormat::ReadOutcome::Complete ||
        !decoded.outcome.checksumFailures.isEmpty())
        return Refresh::Unchanged;
    m_known = look;
    return theirs.Security.sameLogin(mine.Security) ? Refresh::Updated : Refresh::LoginChanged;
}

} // namespace tavrino
