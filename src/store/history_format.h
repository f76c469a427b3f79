#pragma once

#include "store/record_history.h"
#include "store/secret_bytes.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace tavrino {

class TextCipher;

// The bytes of a profile's history file. A header carries the file's key,
// hidden as a compatible profile hides its own, or for a sealed profile
// under a key only its content key gives; every save then appends one
// batch: what it replaced, sealed with XChaCha20-Poly1305 under that key.
// A batch names the profile file it replaced and the one it made (by their
// digests), so that a batch whose save never landed can be told, and is
// framed by its length on both sides, so that the last one can be read from
// the end alone.
//
//   file   = "TAVRHIST" u32:version u8:cover u32:n hidden[n] batch*
//   hidden = key-text                  (cover 0: the profile's cipher)
//          | nonce[24] sealed-key      (cover 1: the sealed profile's key)
//   batch  = "TBAT" u32:L body[L] u32:L
//   body   = u32:seq i32:fromStamp u8:n from[n] i32:toStamp u8:n to[n]
//            u16:maxVersions u16:maxAgeDays u16:binDays
//            i64:oldestReplacedMs i64:oldestDeletedMs  nonce[24] sealed
//   sealed = u32:count (u8:kind i64:atMs str:by str:line str:becameKey)*
//   str    = u32:n utf8[n]                       (integers little-endian)
namespace HistoryFormat {

inline constexpr char FileEnding[] = ".history";
inline constexpr int Version = 1;

// What hides a file's key: the compatible profile's cipher, or a key
// derived from the sealed profile's content key (SealedFormat::historyKey).
// A new header goes under sealed when it is set; formerSealed still reads a
// file written before the login changed the content key.
struct KeyCover {
    TextCipher& cipher;
    const SecretBytes* sealed = nullptr;
    const SecretBytes* formerSealed = nullptr;
};

struct Batch {
    std::uint32_t seq = 1; // 1 for the first batch after a tidy, then counting
    std::int32_t fromStamp = 0;
    QByteArray fromDigest; // the profile file the save replaced
    std::int32_t toStamp = 0;
    QByteArray toDigest; // the profile file it made
    HistoryRules rules;
    // When the oldest replaced and oldest deleted version of the file up to
    // and with this batch were set aside (invalid: none), readable without
    // the key: a save tells from the last batch alone whether anything has
    // outlived the rules (noteOldest keeps them).
    QDateTime oldestReplaced;
    QDateTime oldestDeleted;
    QList<RecordVersion> versions;
};

// Where a batch is in the file: its first byte and the byte after it.
struct Span {
    qint64 begin = 0;
    qint64 end = 0;
};

// A profile file's digest as batches name it (the same on every
// workstation, whatever its processor).
QByteArray digestOf(const QByteArray& profileFile);

// A new file's header with a fresh key.
QByteArray newHeader(const KeyCover& cover, SecretBytes& key);
// The key of a file from its first bytes, and where its batches begin; none
// when they are no history file's or no cover offered opens them. asWanted:
// the key was hidden as a new header would hide it.
std::optional<SecretBytes> readKey(QByteArrayView head, const KeyCover& cover,
                                   qint64& batchesBegin, bool* asWanted = nullptr);
// The most a header takes: reading this much of a file gives its key.
inline constexpr qint64 MaxHeaderBytes = 4096;

// Whether bytes are the beginning of a header whose writing was cut off
// (a save killed as it made the file): no history yet, not a stranger's.
bool isCutHeader(QByteArrayView bytes);

// Null when key is no key of a history file.
QByteArray encodeBatch(const Batch& batch, const SecretBytes& key);

// Sets batch's oldest times from its versions and the batch before it.
void noteOldest(Batch& batch, const Batch* before);

// The batch that ends at the end of bytes (a file's tail), whose first byte
// is at offset tailBegin of the file. Without versions when withVersions is
// false (the frame and its seal are checked all the same). None when the
// tail does not end in a whole batch; need tells how many bytes before the
// end the batch begins when the tail was too short to hold it.
std::optional<Batch> lastBatch(QByteArrayView tail, const SecretBytes& key, bool withVersions,
                               qint64 tailBegin, Span& span, qint64& need);

// Every whole batch of a file, in order; validEnd is where the last whole
// one ends (the rest was cut off). False when bytes is no history file.
bool readAll(const QByteArray& bytes, const KeyCover& cover, QList<Batch>& batches,
             qint64& validEnd, QList<Span>* spans = nullptr);

// The versions of batches as the profile file with digest current stands:
// a last batch whose save never landed (current is still what it replaced)
// is left out. The newest rules come with them.
RecordHistory historyOf(QList<Batch>& batches, const QByteArray& current, HistoryRules& rules);

} // namespace HistoryFormat
} // namespace tavrino
