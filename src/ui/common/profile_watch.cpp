#include "profile_watch.h"

#include "store/file_ops.h"
#include "store/profile_store.h"

namespace tavrino {

ProfileWatch::ProfileWatch(ProfileStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_calls(this),
      m_read([](const QString& path, QByteArray& content) { return FileOps::readAll(path, content); }) {
    m_timer.setInterval(DefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ProfileWatch::lookNow);
}

// A look in flight finds nobody to answer to; one that hangs is left.
ProfileWatch::~ProfileWatch() = default;

void ProfileWatch::looked(const Look& look) {
    m_looking = false;
    if (!m_timer.isActive() || look.look.isEmpty()) return;
    if (!look.seenBefore) m_seen = look;
    emit changed(m_seen.look, m_seen.content);
}

void ProfileWatch::start() {
    m_timer.start();
}

void ProfileWatch::stop() {
    m_timer.stop();
    m_seen = Look(); // a lock: nothing of the profile kept
}

void ProfileWatch::lookNow() {
    if (m_looking) return; // the last look still hangs: no pile of them
    // The store is another thread's while it reads or saves.
    if (m_paused && m_paused()) return;
    m_looking = true;
    auto look = std::make_shared<Look>();
    m_calls.start(
        [look, path = m_store.profile().ProfilePath, known = m_store.knownLook(),
         seen = m_seen.look, read = m_read] { *look = lookAt(path, known, seen, read); },
        [this, look] { looked(*look); });
}

ProfileWatch::Look ProfileWatch::lookAt(const QString& path, const QByteArray& known,
                                        const QByteArray& seen, const Reader& read) {
    Look result;
    // One call while nothing changed (the common look).
    const QByteArray look = FileOps::lookOf(path);
    if (look.isEmpty() || look == known) return result;
    if (look == seen) {
        result.look = look;
        result.seenBefore = true;
        return result;
    }
    // A save in progress: read once it has landed.
    if (FileOps::exists(path + QStringLiteral(".bak"))) return result;
    if (read(path, result.content) != 0) return result;
    // Changed while we read: the next look reads it whole.
    if (FileOps::lookOf(path) != look) return result;
    result.look = look;
    return result;
}

} // namespace tavrino
