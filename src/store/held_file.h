#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace tavrino {

struct NewFileAccess;

// A new file of ours (a save's temporary, a kept copy) while we write it,
// locked for as long as this object lives: an open-file-description write
// lock on the whole file. Profiles themselves are never held: anybody may
// read one while others have it open.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile() { release(); }
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // A new file (O_EXCL) for writing, locked from the start; errno or 0.
    // A new file with mode (umask aside); fails if path exists.
    int create(const QString& path, mode_t mode = 0600);

    void release();
    bool isValid() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }
    // After a rename, the new name this file goes by.
    void setPath(const QString& path) { m_path = path; }

    // EFBIG, and nothing read, when the file is larger than maxBytes.
    int readAll(QByteArray& out, qint64 maxBytes = -1) const;
    int writeAll(const QByteArray& data);
    int sync();
    // Mode and group for a file this object created.
    void applyAccess(const NewFileAccess& access) const;

    static QString describe(int error);

private:
    int lockOpened(int fd, const QString& path);
    int m_fd = -1;
    QString m_path;
};

} // namespace tavrino
