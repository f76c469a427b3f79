#pragma once

#include "store/folder_listing.h"
#include "store/profile.h"
#include "store/profile_format.h"
#include "store/save_protocol.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrino {

// A profile file read, and a compatible one decoded for its login, on a
// thread of its own while the program builds its window. What it found is
// only worth taking while the file still looks exactly as it did through the
// whole read; the taker checks that at the moment it would read (after any
// repair of a cut-off save), and reads again itself otherwise.
// The thread is never joined: a read that hangs on a share that stopped
// answering holds up only whoever takes its result, never the program's end.
class ProfileReadAhead {
public:
    ProfileReadAhead() = default;
    ProfileReadAhead(const ProfileReadAhead&) = delete;
    ProfileReadAhead& operator=(const ProfileReadAhead&) = delete;

    void start(const QString& path);
    // Lists folder first and reads the file chooseFile names from that
    // listing (none when it names none): the window's start lists the
    // folder on this thread, not its own.
    using Chooser = std::function<QString(const FolderListing&)>;
    void startInFolder(const QString& folder, Chooser chooseFile);
    // Waits for that listing and hands it over, once; nothing when no
    // listing of folder was started.
    std::optional<FolderListing> takeListing(const QString& folder);

    struct Found {
        // The bytes, and how the file looked through the whole read.
        SaveProtocol::EarlyRead read;
        // A compatible file decoded for its login into a new Profile: set
        // only when the decoding met nothing at all to report.
        std::optional<Profile> decoded;
        ProfileFormat::ReadOutcome outcome;
    };
    // Waits for the read of path and hands over what it found, once; nothing
    // when no read of path was started or it did not read the file whole.
    std::optional<Found> take(const QString& path);

private:
    struct State;
    void begin(std::function<void(State&)> work);
    static void readAndDecode(State& state);

    std::shared_ptr<State> m_state;
};

} // namespace tavrino
