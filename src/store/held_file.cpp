/*
 * Creates a new file exclusively and holds an open-file-description write lock on it for the life
 * of the object, then reads, writes and syncs through that one descriptor. Closing the descriptor,
 * in release, the destructor or a move-assignment, ends the lock; a moved-from object holds
 * nothing.
 */
#include "held_file.h"

#include "store/file_ops.h"

#include "shell/folder_access.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavrino {
namespace {
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}
} // namespace

HeldFile::HeldFile(HeldFile&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

int HeldFile::lockOpened(int fd, const QString& path) {
    // Zeroed fields leave l_start and l_len at 0, which locks the whole file however far it grows;
    // F_OFD_SETLK does not wait.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        // Both refusals a held lock can give become EWOULDBLOCK, the one describe words for the
        // user.
        const int error = (errno == EACCES || errno == EAGAIN) ? EWOULDBLOCK : errno;
        ::close(fd);
        return error;
    }
    // Any file held before is let go only once the new lock is taken.
    release();
    m_fd = fd;
    m_path = path;
    return 0;
}

int HeldFile::create(const QString& path, mode_t mode) {
    const int fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    return lockOpened(fd, path);
}

void HeldFile::release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

int HeldFile::readAll(QByteArray& out, qint64 maxBytes) const {
    return FileOps::readOpen(m_fd, out, nullptr, maxBytes);
}

int HeldFile::writeAll(const QByteArray& data) {
    qint64 done = 0;
    // Loops because write may take only part of the data; an interrupted call is tried again.
    while (done < data.size()) {
        const ssize_t n =
            ::write(m_fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

int HeldFile::sync() {
    return ::fsync(m_fd) == 0 ? 0 : errno;
}

void HeldFile::applyAccess(const NewFileAccess& access) const {
    if (m_fd >= 0) access.applyToNew(m_fd);
}

QString HeldFile::describe(int error) {
    if (error == EWOULDBLOCK)
        return QStringLiteral("The profile is being saved on another workstation, or a Windows "
                              "workstation has it open, just now.");
    if (error == ENOLCK)
        return QStringLiteral("The save was held up so long that another workstation's save came "
                              "first; nothing was saved");
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace tavrino
