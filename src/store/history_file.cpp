#include "history_file.h"

#include "shell/folder_access.h"
#include "store/file_ops.h"
#include "store/profile_format.h"
#include "store/sealed_format.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrino {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

int preadAll(int fd, char* into, qint64 n, qint64 at) {
    qint64 done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, into + done, size_t(n - done), at + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return EIO; // shorter than it said
        done += got;
    }
    return 0;
}

// At offset at, or where an O_APPEND file ends when at is negative.
int pwriteAll(int fd, const QByteArray& bytes, qint64 at) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.constData() + done;
        const size_t n = size_t(bytes.size() - done);
        const ssize_t put = at < 0 ? ::write(fd, from, n) : ::pwrite(fd, from, n, at + done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        done += put;
    }
    return 0;
}

// How much of the end is read at once: the last batch of an ordinary save.
constexpr qint64 TailBytes = 64 * 1024;

} // namespace

QString HistoryFile::pathFor(const QString& profilePath) {
    QString stem = profilePath;
    for (const QString& ending : {QStringLiteral(".dat"), QString::fromLatin1(SealedFormat::FileEnding)})
        if (stem.endsWith(ending, Qt::CaseInsensitive)) {
            stem.chop(ending.size());
            break;
        }
    return stem + QLatin1String(HistoryFormat::FileEnding);
}

int HistoryFile::moveAside(const QString& path) {
    return FileOps::renameNoReplace(
        path, path + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentSecsSinceEpoch()));
}

int HistoryFile::read(const QString& path, const QByteArray& current, RecordHistory& out,
                      HistoryRules& rules) {
    QByteArray bytes;
    if (const int error = FileOps::readAll(path, bytes, ProfileFormat::MaxFileBytes))
        return error == ENOENT ? 0 : error;
    // Its first save was cut off as it made the file: no history yet.
    if (HistoryFormat::isCutHeader(bytes)) return 0;
    QList<HistoryFormat::Batch> batches;
    qint64 validEnd = 0;
    const bool known = HistoryFormat::readAll(bytes, m_cover, batches, validEnd);
    bytes.fill('\0');
    if (!known) return EILSEQ;
    out = HistoryFormat::historyOf(batches, current, rules);
    return 0;
}

int HistoryFile::peek(const QString& path) {
    close();
    m_path = path;
    m_fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0) return errno == ENOENT ? 0 : errno;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode) || st.st_size > ProfileFormat::MaxFileBytes) return EILSEQ;
    m_size = st.st_size;
    return findEnd();
}

int HistoryFile::open(const QString& path, const NewFileAccess& access) {
    close();
    m_path = path;
    m_fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0 && errno == EOPNOTSUPP) {
        m_fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        m_onlyAddsAtEnd = m_fd >= 0;
    }
    if (m_fd < 0) {
        if (errno != ENOENT) return errno;
        return begin(access);
    }
    // A network mount may show another workstation's last append late: a
    // stale size would put this batch over theirs, or a tidy drop it.
    // Setting the file's times is answered with its attributes as the
    // server has them (sshfs, GNOME's SMB mount); nothing else depends on
    // them.
    (void)::utimensat(AT_FDCWD, native(path).constData(), nullptr, 0);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return errno;
    // A link, a folder or a device under the name is nothing of ours.
    if (!S_ISREG(st.st_mode) || st.st_size > ProfileFormat::MaxFileBytes) {
        close();
        m_path = path;
        return begin(access);
    }
    m_size = st.st_size;
    const int error = findEnd();
    if (error != EILSEQ) return error;
    close();
    m_path = path;
    // Cut off as it was made: nothing in it to keep.
    if (m_cutHeader) FileOps::remove(path);
    // No history of ours: kept aside for whoever wants to look, and begun anew.
    return begin(access);
}

int HistoryFile::begin(const NewFileAccess& access) {
    if (FileOps::exists(m_path)) {
        if (const int error = moveAside(m_path)) return error;
    }
    m_fd = ::open(native(m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  access.mode);
    if (m_fd < 0) return errno;
    access.applyToNew(m_fd);
    const QByteArray header = HistoryFormat::newHeader(m_cover, m_key);
    if (const int error = pwriteAll(m_fd, header, 0)) return error;
    m_size = m_writeAt = m_lastBegin = header.size();
    m_keyAsWanted = true;
    m_last.reset();
    return 0;
}

int HistoryFile::findEnd() {
    // The key from the head and the last batch from the tail: two reads,
    // or one for a small file.
    const qint64 headBytes = std::min(m_size, HistoryFormat::MaxHeaderBytes);
    const qint64 tailBegin = std::max<qint64>(0, m_size - TailBytes);
    const bool oneRead = tailBegin <= headBytes;
    QByteArray head(oneRead ? m_size : headBytes, Qt::Uninitialized);
    if (const int error = preadAll(m_fd, head.data(), head.size(), 0)) return error;
    qint64 batchesBegin = 0;
    std::optional<SecretBytes> key = HistoryFormat::readKey(head, m_cover, batchesBegin, &m_keyAsWanted);
    m_cutHeader = !key && head.size() == m_size && HistoryFormat::isCutHeader(head);
    if (!key) return EILSEQ;
    m_key = std::move(*key);
    m_writeAt = m_lastBegin = batchesBegin;
    m_last.reset();
    if (m_size == batchesBegin) return 0;

    QByteArray tail;
    qint64 tailAt = 0;
    if (oneRead) {
        tail = head.sliced(batchesBegin);
        tailAt = batchesBegin;
    } else {
        tail.resize(m_size - tailBegin);
        tailAt = tailBegin;
        if (const int error = preadAll(m_fd, tail.data(), tail.size(), tailAt)) return error;
    }
    HistoryFormat::Span span;
    qint64 need = 0;
    m_last = HistoryFormat::lastBatch(tail, m_key, false, tailAt, span, need);
    if (!m_last && need > 0 && need <= m_size - batchesBegin) {
        tailAt = m_size - need;
        tail.resize(need);
        if (const int error = preadAll(m_fd, tail.data(), need, tailAt)) return error;
        m_last = HistoryFormat::lastBatch(tail, m_key, false, tailAt, span, need);
    }
    if (m_last) {
        m_lastBegin = span.begin;
        m_writeAt = span.end;
        return 0;
    }
    // Cut off in the middle of a batch: the whole batches before it stand,
    // and the next one goes where they end.
    QList<HistoryFormat::Batch> batches;
    const int error = readWhole(batches);
    for (HistoryFormat::Batch& batch : batches)
        for (RecordVersion& v : batch.versions) wipeText(v.line);
    return error;
}

int HistoryFile::readWhole(QList<HistoryFormat::Batch>& batches) {
    QByteArray bytes(m_size, Qt::Uninitialized);
    if (const int error = preadAll(m_fd, bytes.data(), m_size, 0)) return error;
    qint64 validEnd = 0;
    QList<HistoryFormat::Span> spans;
    const bool known = HistoryFormat::readAll(bytes, m_cover, batches, validEnd, &spans);
    bytes.fill('\0');
    if (!known) return EILSEQ;
    m_writeAt = validEnd;
    if (!spans.isEmpty() && !batches.isEmpty()) {
        m_lastBegin = spans.last().begin;
        m_last = batches.last();
        m_last->versions.clear();
    } else {
        m_last.reset();
        m_lastBegin = m_writeAt;
    }
    return 0;
}

void HistoryFile::dropLast() {
    if (!m_last) return;
    m_writeAt = m_lastBegin;
    m_last.reset();
}

int HistoryFile::append(const HistoryFormat::Batch& batch) {
    if (m_fd < 0) return EBADF;
    if (!canAppend()) return EOPNOTSUPP;
    const QByteArray bytes = HistoryFormat::encodeBatch(batch, m_key);
    if (bytes.isNull()) return EINVAL;
    if (m_onlyAddsAtEnd) return addAtEnd(bytes);
    int error = pwriteAll(m_fd, bytes, m_writeAt);
    const qint64 end = m_writeAt + bytes.size();
    // What was past the end (a batch that never landed, a cut-off one) goes.
    if (!error && end < m_size && ::ftruncate(m_fd, end) != 0) error = errno;
    if (!error && ::fsync(m_fd) != 0) error = errno;
    if (!error) {
        m_size = end;
        m_lastBegin = m_writeAt;
        m_writeAt = end;
    }
    return error;
}

int HistoryFile::addAtEnd(const QByteArray& bytes) {
    const int fd = ::open(native(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    int error = pwriteAll(fd, bytes, -1);
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error) {
        m_lastBegin = m_writeAt;
        m_size = m_writeAt = m_writeAt + bytes.size();
    }
    return error;
}

int HistoryFile::rewrite(const HistoryFormat::Batch& kept, const HistoryFormat::Batch& batch,
                         const NewFileAccess& access, const QString& aside) {
    const int fd = ::open(native(aside).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, access.mode);
    // The old file is not held open while it is replaced: a network mount
    // would keep it as a hidden file.
    close();
    if (fd < 0) return errno;
    access.applyToNew(fd);
    SecretBytes key;
    QByteArray bytes = HistoryFormat::newHeader(m_cover, key);
    if (!kept.versions.isEmpty()) bytes += HistoryFormat::encodeBatch(kept, key);
    bytes += HistoryFormat::encodeBatch(batch, key);
    int error = key.isEmpty() ? EINVAL : pwriteAll(fd, bytes, 0);
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

void HistoryFile::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_onlyAddsAtEnd = false;
    m_last.reset();
}

} // namespace tavrino
