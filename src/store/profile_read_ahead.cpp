#include "profile_read_ahead.h"

#include "crypto/text_cipher.h"
#include "store/file_ops.h"
#include "store/sealed_format.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrino {

struct ProfileReadAhead::State {
    std::mutex mutex;
    std::condition_variable changed;
    QString folder; // listed first, when set
    QString path;   // read once known
    std::optional<FolderListing> listing;
    std::optional<Found> found;
    bool listed = false;
    bool done = false;
};

void ProfileReadAhead::start(const QString& path) {
    begin([path](State& state) {
        {
            const std::lock_guard<std::mutex> lock(state.mutex);
            state.path = path;
            state.listed = true; // no folder listed: nothing to wait for
        }
        state.changed.notify_all();
        readAndDecode(state);
    });
}

void ProfileReadAhead::startInFolder(const QString& folder, Chooser chooseFile) {
    begin([folder, chooseFile = std::move(chooseFile)](State& state) {
        FolderListing listing = FolderListing::of(folder);
        const QString fileName = chooseFile(listing);
        {
            const std::lock_guard<std::mutex> lock(state.mutex);
            state.folder = folder;
            state.listing = std::move(listing);
            state.listed = true;
            if (!fileName.isEmpty()) state.path = folder + QLatin1Char('/') + fileName;
        }
        state.changed.notify_all();
        if (!fileName.isEmpty()) readAndDecode(state);
    });
}

void ProfileReadAhead::begin(std::function<void(State&)> work) {
    auto state = std::make_shared<State>();
    m_state = state;
    std::thread([state, work = std::move(work)] {
        // Whatever goes wrong here only means the file is read again at the open.
        try {
            work(*state);
        } catch (...) {
        }
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->listed = true;
            state->done = true;
        }
        state->changed.notify_all();
    }).detach();
}

void ProfileReadAhead::readAndDecode(State& state) {
    QString path;
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        path = state.path;
    }
    Found found;
    QByteArray& content = found.read.content;
    // The look as the read began: the open takes these bytes only while the
    // file still looks so, which also tells that it did not change under
    // this read (one look less on a network folder).
    if (FileOps::readAll(path, content, ProfileFormat::MaxFileBytes, &found.read.look) != 0 ||
        found.read.look.ino == 0)
        return;
    if (!content.isEmpty() && !SealedFormat::isSealedName(path)) {
        // A cipher of its own, which never shows or logs anything: a file
        // with anything to report is decoded again by the taker, who does.
        TextCipher cipher;
        Profile profile;
        found.outcome = ProfileFormat::readForLogin(content, profile, cipher);
        if (found.outcome.clean()) found.decoded = std::move(profile);
    }
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.found = std::move(found);
}

std::optional<FolderListing> ProfileReadAhead::takeListing(const QString& folder) {
    if (!m_state) return std::nullopt;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->listed; });
    if (m_state->folder != folder) return std::nullopt;
    return std::exchange(m_state->listing, std::nullopt);
}

std::optional<ProfileReadAhead::Found> ProfileReadAhead::take(const QString& path) {
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    if (!state) return std::nullopt;
    std::unique_lock<std::mutex> lock(state->mutex);
    // Only a read of this very file is waited for.
    state->changed.wait(lock, [&] { return state->done || (state->listed && state->path != path); });
    if (state->path != path) return std::nullopt;
    return std::exchange(state->found, std::nullopt);
}

} // namespace tavrino
