#pragma once

#include "store/history_format.h"
#include "store/secret_bytes.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrino {

struct NewFileAccess;

// A profile's history file (NAME.history beside NAME.dat or NAME.sealed) on
// disk. A save writes it only while it holds the profile's lock, before its
// new profile file lands, so that what the save replaces is kept even when
// it is cut off; usually by appending one batch at the end, which costs a
// look at the file's two ends, not a read of all of it.
class HistoryFile {
public:
    // After this many batches a save writes the file anew with only what
    // the rules keep (sooner when a version has outlived them).
    static constexpr std::uint32_t TidyAfter = 256;

    explicit HistoryFile(const HistoryFormat::KeyCover& cover) : m_cover(cover) {}
    ~HistoryFile() { close(); }
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    static QString pathFor(const QString& profilePath);
    // A file that is no history of ours (damaged, or planted) goes aside
    // under NAME.unreadable-SECONDS, never destroyed. errno or 0.
    static int moveAside(const QString& path);

    // The whole history beside a profile whose file has the digest current
    // (HistoryFormat::digestOf); none yet is an empty one. errno or 0.
    int read(const QString& path, const QByteArray& current, RecordHistory& out,
             HistoryRules& rules);

    // Finds the last batch of the file there, read only (no lock needed);
    // none yet is no error. errno or 0.
    int peek(const QString& path);
    // Under the profile's lock: opens the file, made with access when there
    // is none, and finds its last batch. A file that is no history (damaged,
    // or put there by someone) is moved aside, never destroyed, and a new
    // one begun. errno or 0.
    int open(const QString& path, const NewFileAccess& access);
    // Whether open found the key hidden as a new file would hide it (not
    // under a former login's key, nor the cipher of a profile since sealed).
    bool keyAsWanted() const { return m_keyAsWanted; }
    // The batch the file ends with, as open found it; none in a new file.
    const std::optional<HistoryFormat::Batch>& last() const { return m_last; }
    // The last batch's save never landed: the next batch goes in its place.
    void dropLast();
    // Whether append can put the next batch in place: a share that opens
    // an existing file only to read or to add at its end (GNOME's SMB
    // mount) can not write over a batch that never landed; rewrite then.
    bool canAppend() const { return !m_onlyAddsAtEnd || m_writeAt == m_size; }
    // Writes batch at the end and syncs it. errno or 0.
    int append(const HistoryFormat::Batch& batch);
    // The whole file again, under a new key: kept (what the rules keep of
    // what it held), then batch; written to aside, which the save moves into
    // place. The file is closed.
    int rewrite(const HistoryFormat::Batch& kept, const HistoryFormat::Batch& batch,
                const NewFileAccess& access, const QString& aside);
    // Everything the file holds now (for a rewrite); errno or 0.
    int readWhole(QList<HistoryFormat::Batch>& batches);
    void close();

private:
    int begin(const NewFileAccess& access);
    // append where the file can only grow at its end.
    int addAtEnd(const QByteArray& bytes);
    int findEnd();

    HistoryFormat::KeyCover m_cover;
    QString m_path;
    int m_fd = -1;
    SecretBytes m_key;
    bool m_keyAsWanted = true;
    bool m_onlyAddsAtEnd = false;
    bool m_cutHeader = false; // found by findEnd
    qint64 m_size = 0;
    qint64 m_writeAt = 0; // where the next batch goes
    qint64 m_lastBegin = 0;
    std::optional<HistoryFormat::Batch> m_last;
};

} // namespace tavrino
