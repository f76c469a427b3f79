/*
 * Encodes and decodes a history file: a header with a magic, a version and a fresh random key
 * hidden either under a TextCipher or under a sealed key, followed by framed batches. Each batch
 * keeps its sequence, stamps, digests, rules and oldest times in plain, authenticated as
 * associated data, while its versions are encrypted with XChaCha20-Poly1305 under the file key.
 * Frames carry their length before and after the body, so lastBatch can find the last batch from
 * the file's end while readAll walks them from the front.
 */
#include "history_format.h"

#include "crypto/text_cipher.h"

#include <QTimeZone>
#include <QtEndian>

#include <sodium.h>
#include <xxhash.h>

#include <cstring>

namespace tavrino::HistoryFormat {

namespace {

constexpr char Magic[] = "TAVRHIST";
constexpr char BatchMagic[] = "TBAT";
constexpr qint64 MagicBytes = 8;
// A frame is the four-byte batch magic, the body length, the body and the same length again: a
// 100-byte body takes 112 bytes.
constexpr qint64 FrameBytes = 4 + 4 + 4; // "TBAT", length before and after
constexpr qint64 NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qint64 TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr qint64 KeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
// Beyond any history: a batch of a whole profile's records replaced at once.
constexpr qint64 MaxBatchBytes = 512LL * 1024 * 1024;
// The text the key is hidden under, as a compatible profile hides its own.
const QString KeyCoverText = QStringLiteral("Tavrino history");
// How a header hides the key.
constexpr quint8 CipherCover = 0;
constexpr quint8 SealedCover = 1;

void putU32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void putU16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void putI64(QByteArray& out, qint64 v) {
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}
// A one-byte length, so anything over 255 bytes is cut to its first 255; a digest from digestOf
// takes 16.
void putShort(QByteArray& out, const QByteArray& bytes) {
    out.append(char(std::min<qsizetype>(bytes.size(), 255)));
    out.append(bytes.left(255));
}
// A four-byte length, then the UTF-8 bytes; the temporary UTF-8 copy is zeroed after use.
void putText(QByteArray& out, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    putU32(out, std::uint32_t(utf8.size()));
    out.append(utf8);
    sodium_memzero(utf8.data(), size_t(utf8.size()));
}

// Reads little-endian values from a span; any read past its end fails the
// whole (the bytes come from a shared folder: anything can be in them).
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    qint64 at() const { return m_at; }
    // Failure sticks: once any read runs past the end or asks a negative count, m_ok stays false,
    // so every later read returns zero or empty and callers check ok() once at the end.
    bool has(qint64 n) {
        if (n < 0 || m_bytes.size() - m_at < n) m_ok = false;
        return m_ok;
    }
    std::uint32_t u32() {
        if (!has(4)) return 0;
        const auto v = qFromLittleEndian<std::uint32_t>(m_bytes.data() + m_at);
        m_at += 4;
        return v;
    }
    std::uint16_t u16() {
        if (!has(2)) return 0;
        const auto v = qFromLittleEndian<std::uint16_t>(m_bytes.data() + m_at);
        m_at += 2;
        return v;
    }
    qint64 i64() {
        if (!has(8)) return 0;
        const auto v = qFromLittleEndian<qint64>(m_bytes.data() + m_at);
        m_at += 8;
        return v;
    }
    quint8 u8() {
        if (!has(1)) return 0;
        return quint8(m_bytes.at(m_at++));
    }
    QByteArrayView bytes(qint64 n) {
        if (!has(n)) return {};
        const QByteArrayView v = m_bytes.sliced(m_at, n);
        m_at += n;
        return v;
    }
    QString text() {
        // When the length read fails, bytes(0) still fails because m_ok is already false.
        const QByteArrayView utf8 = bytes(u32());
        return m_ok ? QString::fromUtf8(utf8) : QString();
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qint64 m_at = 0;
    bool m_ok = true;
};

// Invalid times travel as 0, and 0 reads back as an invalid time.
qint64 msOf(const QDateTime& t) { return t.isValid() ? t.toMSecsSinceEpoch() : 0; }
QDateTime timeOf(qint64 ms) { return ms ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime(); }

QByteArray plainPart(const Batch& batch) {
    QByteArray out;
    putU32(out, batch.seq);
    putU32(out, std::uint32_t(batch.fromStamp));
    putShort(out, batch.fromDigest);
    putU32(out, std::uint32_t(batch.toStamp));
    putShort(out, batch.toDigest);
    // Rules are clamped into 1..65535 to fit 16 bits: a maxVersions of 0 is stored as 1, one of
    // 100000 as 65535.
    putU16(out, std::uint16_t(std::clamp(batch.rules.maxVersions, 1, 65535)));
    putU16(out, std::uint16_t(std::clamp(batch.rules.maxAgeDays, 1, 65535)));
    putU16(out, std::uint16_t(std::clamp(batch.rules.binDays, 1, 65535)));
    putI64(out, msOf(batch.oldestReplaced));
    putI64(out, msOf(batch.oldestDeleted));
    return out;
}

bool readPlainPart(Reader& r, Batch& batch) {
    batch.seq = r.u32();
    batch.fromStamp = std::int32_t(r.u32());
    batch.fromDigest = r.bytes(r.u8()).toByteArray();
    batch.toStamp = std::int32_t(r.u32());
    batch.toDigest = r.bytes(r.u8()).toByteArray();
    // A stored 0 reads as 1, matching the lower clamp in plainPart.
    batch.rules.maxVersions = std::max(1, int(r.u16()));
    batch.rules.maxAgeDays = std::max(1, int(r.u16()));
    batch.rules.binDays = std::max(1, int(r.u16()));
    batch.oldestReplaced = timeOf(r.i64());
    batch.oldestDeleted = timeOf(r.i64());
    return r.ok();
}

bool readVersions(QByteArrayView plain, QList<RecordVersion>& out) {
    Reader r(plain);
    const std::uint32_t count = r.u32();
    // Each version takes at least 21 bytes: a count beyond is a lie.
    if (!r.ok() || count > std::uint64_t(plain.size()) / 21) return false;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        RecordVersion v;
        const quint8 kind = r.u8();
        v.at = QDateTime::fromMSecsSinceEpoch(r.i64(), Qt::UTC);
        v.by = r.text();
        v.line = r.text();
        v.becameKey = r.text();
        // A kind outside Replaced..Forgotten rejects the whole batch, not just this version.
        if (kind < RecordVersion::Replaced || kind > RecordVersion::Forgotten) return false;
        v.kind = RecordVersion::Kind(kind);
        out.append(v);
    }
    // Bytes left over after the counted versions also reject the batch.
    return r.ok() && r.atEnd();
}

// One batch's body: its plain part checked and, when asked, its versions.
std::optional<Batch> openBody(QByteArrayView body, const SecretBytes& key, bool withVersions) {
    Reader r(body);
    Batch batch;
    if (!readPlainPart(r, batch)) return std::nullopt;
    // The plain part's length: those bytes are the associated data the decryption authenticates,
    // so a changed stamp, digest or rule fails the tag check.
    const qint64 plainBytes = r.at();
    const QByteArrayView nonce = r.bytes(NonceBytes);
    const qint64 sealedBytes = body.size() - r.at();
    // Fewer bytes than a tag after the nonce cannot be a sealed payload; a short nonce has already
    // failed the Reader.
    if (!r.ok() || sealedBytes < TagBytes) return std::nullopt;
    const auto* sealed = reinterpret_cast<const unsigned char*>(body.data() + r.at());
    QByteArray plain(sealedBytes - TagBytes, Qt::Uninitialized);
    unsigned long long plainLength = 0;
    const bool opened =
        crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &plainLength, nullptr, sealed,
            static_cast<unsigned long long>(sealedBytes),
            reinterpret_cast<const unsigned char*>(body.data()),
            static_cast<unsigned long long>(plainBytes),
            reinterpret_cast<const unsigned char*>(nonce.data()), key.data()) == 0;
    // Without withVersions the batch is still authenticated, but its versions stay empty, which is
    // enough to learn where the last batch lies.
    bool read = opened;
    if (opened && withVersions) read = readVersions(plain, batch.versions);
    sodium_memzero(plain.data(), size_t(plain.size()));
    // A batch that fails partway may already hold some versions; their lines go through wipeText
    // before it is dropped.
    if (!read) {
        for (RecordVersion& v : batch.versions) wipeText(v.line);
        return std::nullopt;
    }
    return batch;
}

} // namespace

QByteArray digestOf(const QByteArray& profileFile) {
    // No secret is at stake (anyone who may write the folder may write any
    // file): it only tells one save's file from another's, at memory speed.
    const XXH128_hash_t hash = XXH3_128bits(profileFile.constData(), size_t(profileFile.size()));
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    // The canonical form is the library's fixed byte order, so the 16 bytes compare equal across
    // machines.
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
}

QByteArray newHeader(const KeyCover& cover, SecretBytes& key) {
    initSodium();
    // Every header gets a fresh random key, handed back through key for encodeBatch.
    key = SecretBytes::random(KeyBytes);
    QByteArray out(Magic, MagicBytes);
    putU32(out, Version);
    out.append(char(cover.sealed ? SealedCover : CipherCover));
    QByteArray hidden;
    if (cover.sealed) {
        hidden.resize(NonceBytes + KeyBytes + TagBytes);
        // The hidden part is the nonce, then the key sealed with its tag; the header so far
        // (magic, version, cover kind) is the associated data, which readKey checks with the same
        // bytes.
        auto* nonce = reinterpret_cast<unsigned char*>(hidden.data());
        randombytes_buf(nonce, NonceBytes);
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            nonce + NonceBytes, nullptr, key.data(), key.size(),
            reinterpret_cast<const unsigned char*>(out.constData()),
            static_cast<unsigned long long>(out.size()), nullptr, nonce, cover.sealed->data());
    } else {
        // Under the cipher cover the key travels as Base64 text, encrypted under KeyCoverText.
        QString keyText = QString::fromLatin1(key.view().toBase64());
        hidden = cover.cipher.Encrypt(keyText, KeyCoverText).toLatin1();
        wipeText(keyText);
    }
    putU32(out, std::uint32_t(hidden.size()));
    out.append(hidden);
    return out;
}

// True when bytes look like a header cut off while it was written: a prefix of the magic, too
// short to hold the hidden-key length, or a length within MaxHeaderBytes that runs past the bytes.
// A complete header, a different magic or an oversized length is not cut.
bool isCutHeader(QByteArrayView bytes) {
    const QByteArrayView magic(Magic, MagicBytes);
    if (bytes.size() < MagicBytes) return magic.startsWith(bytes);
    Reader r(bytes);
    if (r.bytes(MagicBytes) != magic) return false;
    r.u32();
    r.u8();
    const std::uint32_t n = r.u32();
    return !r.ok() || (n <= MaxHeaderBytes && bytes.size() < r.at() + qint64(n));
}

std::optional<SecretBytes> readKey(QByteArrayView head, const KeyCover& cover,
                                   qint64& batchesBegin, bool* asWanted) {
    Reader r(head);
    // Any other magic or version yields no key, which HistoryFile treats as no history of its own.
    if (r.bytes(MagicBytes) != QByteArrayView(Magic, MagicBytes) || r.u32() != Version)
        return std::nullopt;
    const quint8 kind = r.u8();
    // The bytes before the length (magic, version, kind) are the associated data a sealed cover
    // was made with.
    const qint64 headerBytes = r.at();
    const std::uint32_t n = r.u32();
    if (n > MaxHeaderBytes) return std::nullopt;
    const QByteArrayView hidden = r.bytes(n);
    if (!r.ok()) return std::nullopt;
    batchesBegin = r.at();
    QByteArray key(KeyBytes, '\0');
    bool opened = false;
    const SecretBytes* openedBy = nullptr;
    if (kind == CipherCover) {
        TextCipher::Result text = cover.cipher.tryDecrypt(hidden, KeyCoverText);
        QByteArray decoded = QByteArray::fromBase64(text.text.toLatin1());
        wipeText(text.text);
        opened = text.status == TextCipher::Status::Ok && decoded.size() == KeyBytes;
        if (opened) std::memcpy(key.data(), decoded.constData(), KeyBytes);
        sodium_memzero(decoded.data(), size_t(decoded.size()));
    } else if (kind == SealedCover && n == NonceBytes + KeyBytes + TagBytes) {
        const auto* nonce = reinterpret_cast<const unsigned char*>(hidden.data());
        // The current sealed key is tried first, then the former one, stopping at the first that
        // opens.
        for (const SecretBytes* by : {cover.sealed, cover.formerSealed}) {
            if (!by || opened) continue;
            opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
                         reinterpret_cast<unsigned char*>(key.data()), nullptr, nullptr,
                         nonce + NonceBytes, KeyBytes + TagBytes,
                         reinterpret_cast<const unsigned char*>(head.data()),
                         static_cast<unsigned long long>(headerBytes), nonce, by->data()) == 0;
            if (opened) openedBy = by;
        }
    }
    std::optional<SecretBytes> out;
    if (opened) out = SecretBytes(key);
    sodium_memzero(key.data(), size_t(key.size()));
    // Wanted only when the current sealed key opened it. Under a cipher cover openedBy stays null,
    // so it counts as wanted only when the cover has no sealed key.
    if (asWanted) *asWanted = opened && openedBy == cover.sealed;
    return out;
}

QByteArray encodeBatch(const Batch& batch, const SecretBytes& key) {
    // A key of the wrong size yields a null array, which HistoryFile::append turns into EINVAL.
    if (key.size() != std::size_t(KeyBytes)) return {};
    initSodium();
    QByteArray plain;
    putU32(plain, std::uint32_t(batch.versions.size()));
    for (const RecordVersion& v : batch.versions) {
        plain.append(char(v.kind));
        putI64(plain, v.at.toMSecsSinceEpoch());
        putText(plain, v.by);
        putText(plain, v.line);
        putText(plain, v.becameKey);
    }
    QByteArray body = plainPart(batch);
    const qint64 plainBytes = body.size();
    unsigned char nonce[NonceBytes];
    // A fresh random nonce per batch, stored in plain after the plain part.
    randombytes_buf(nonce, sizeof nonce);
    body.append(reinterpret_cast<const char*>(nonce), NonceBytes);
    const qint64 sealedAt = body.size();
    body.resize(sealedAt + plain.size() + TagBytes);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(body.data() + sealedAt), &sealedLength,
        reinterpret_cast<const unsigned char*>(plain.constData()),
        static_cast<unsigned long long>(plain.size()),
        reinterpret_cast<const unsigned char*>(body.constData()),
        static_cast<unsigned long long>(plainBytes), nullptr, nonce, key.data());
    sodium_memzero(plain.data(), size_t(plain.size()));
    QByteArray out(BatchMagic, 4);
    putU32(out, std::uint32_t(body.size()));
    out.append(body);
    // The trailing copy is what lastBatch reads from the last four bytes.
    putU32(out, std::uint32_t(body.size()));
    return out;
}

void noteOldest(Batch& batch, const Batch* before) {
    auto older = [](QDateTime& oldest, const QDateTime& t) {
        if (t.isValid() && (!oldest.isValid() || t < oldest)) oldest = t;
    };
    // Starts from the previous batch's oldest times, so each batch carries the oldest across the
    // whole history. Example: if before's oldestReplaced is day 3 and this batch replaces a
    // version from day 5, the result stays day 3.
    batch.oldestReplaced = batch.oldestDeleted = QDateTime();
    if (before) {
        older(batch.oldestReplaced, before->oldestReplaced);
        older(batch.oldestDeleted, before->oldestDeleted);
    }
    for (const RecordVersion& v : batch.versions) {
        if (v.kind == RecordVersion::Replaced) older(batch.oldestReplaced, v.at);
        if (v.kind == RecordVersion::Deleted) older(batch.oldestDeleted, v.at);
    }
}

std::optional<Batch> lastBatch(QByteArrayView tail, const SecretBytes& key, bool withVersions,
                               qint64 tailBegin, Span& span, qint64& need) {
    need = 0;
    // Under 12 bytes no frame fits.
    if (tail.size() < FrameBytes) return std::nullopt;
    const qint64 length = qFromLittleEndian<std::uint32_t>(tail.data() + tail.size() - 4);
    if (length > MaxBatchBytes) return std::nullopt;
    const qint64 whole = length + FrameBytes;
    // The frame reaches before the bytes given: need tells the caller how many end bytes to read
    // again. Example: a trailing length of 70000 asks for 70012 bytes when only 65536 were read.
    if (whole > tail.size()) {
        need = whole;
        return std::nullopt;
    }
    const QByteArrayView frame = tail.last(whole);
    // The leading magic and length must agree with the trailing length; otherwise the end is not a
    // whole batch.
    if (frame.first(4) != QByteArrayView(BatchMagic, 4) ||
        qFromLittleEndian<std::uint32_t>(frame.data() + 4) != length)
        return std::nullopt;
    // The span is in file offsets: tailBegin is where tail starts in the file.
    span = {tailBegin + tail.size() - whole, tailBegin + tail.size()};
    return openBody(frame.sliced(8, length), key, withVersions);
}

bool readAll(const QByteArray& bytes, const KeyCover& cover, QList<Batch>& batches,
             qint64& validEnd, QList<Span>* spans) {
    qint64 at = 0;
    // readKey sets at to where the batches begin.
    const std::optional<SecretBytes> key = readKey(bytes, cover, at);
    if (!key) return false;
    validEnd = at;
    Reader r(QByteArrayView(bytes).sliced(at));
    while (!r.atEnd()) {
        const qint64 begin = at + r.at();
        // Reading stops at the first frame that is short, mismatched or fails to open; what came
        // before stands and validEnd marks its end. The result is false only when the key cannot
        // be read.
        if (r.bytes(4) != QByteArrayView(BatchMagic, 4)) break;
        const qint64 length = r.u32();
        const QByteArrayView body = r.bytes(length);
        if (!r.ok() || r.u32() != length || !r.ok()) break;
        std::optional<Batch> batch = openBody(body, *key, true);
        if (!batch) break;
        batches.append(std::move(*batch));
        validEnd = at + r.at();
        if (spans) spans->append({begin, validEnd});
    }
    return true;
}

RecordHistory historyOf(QList<Batch>& batches, const QByteArray& current, HistoryRules& rules) {
    RecordHistory history;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        Batch& batch = batches[i];
        const bool last = i == batches.size() - 1;
        // Cut off before its profile file landed: nothing of it happened.
        if (last && !current.isEmpty() && batch.fromDigest == current && batch.toDigest != current) {
            for (RecordVersion& v : batch.versions) wipeText(v.line);
            continue;
        }
        // The rules of the last counted batch are what the caller gets back.
        rules = batch.rules;
        history.add(batch.versions);
    }
    batches.clear();
    return history;
}

} // namespace tavrino::HistoryFormat
