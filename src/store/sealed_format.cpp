/*
 * Writes and reads the sealed profile file. seal lays out a line-based text: the header, the kdf
 * limits, one slot line per wrapped key, the encrypted content, and then a check line holding a
 * 32-byte BLAKE2b sum in hex. Every open goes through parse first. parse verifies the sum, reads
 * the lines in a fixed order, and refuses any slot set a save would not write. A route then
 * unwraps the content key, either with an Argon2id-derived key from a login or answer slot or by
 * using a known content key directly, and decrypts the content. newKeys, rewrap and renew build
 * the Keys that seal needs, and each intermediate key is wiped once it has been used.
 */
#include "sealed_format.h"

#include <algorithm>
#include <utility>

#include "store/login_check.h"

#include <sodium.h>

#include <QList>

#include <stdexcept>

namespace tavrino::SealedFormat {

namespace {

// The first line of every file; parse compares it whole, so any other first line is refused as
// damage.
constexpr char Magic[] = "TAVRINO-SEALED 1";
// Libsodium's sizes are 32-byte keys, 24-byte nonces, 16-byte tags and 16-byte salts; parse checks
// every decoded field against them.
constexpr qsizetype KeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr qsizetype NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr qsizetype SaltBytes = crypto_pwhash_SALTBYTES;
// The length of the sum on the check line, written as 64 hex digits.
constexpr qsizetype SumBytes = 32;
// What a file may ask of the key derivation, so a crafted file can not
// make an open take minutes or gigabytes.
// No file of ours asks more of a key derivation than this: a crafted one
// that does is refused before it costs anything.
constexpr unsigned long long MaxOps = KdfOpsLimit;
constexpr std::size_t MaxMem = KdfMemLimit;

// Draws from libsodium's random source; salts and nonces come from here, fresh for each slot and
// each save.
QByteArray randomBytes(qsizetype n) {
    QByteArray out(n, Qt::Uninitialized);
    randombytes_buf(out.data(), static_cast<size_t>(n));
    return out;
}

// Uses the URL-safe alphabet without '=' padding; every salt, nonce, wrapped key, content and
// question text in the file is written this way.
QByteArray b64(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Any character outside the URL-safe alphabet makes the decode fail, and every caller treats
// nullopt as damage.
std::optional<QByteArray> unb64(const QByteArray& text) {
    const auto r = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return r.decoded;
}

// Unkeyed BLAKE2b of the given bytes; seal writes it over everything before the check line, and
// parse recomputes it over the same span.
QByteArray sumOf(const QByteArray& bytes) {
    QByteArray sum(SumBytes, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(sum.data()), SumBytes,
                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()), nullptr, 0);
    return sum;
}

// Gives the route's name, which starts each slot line and is also the slot's associated data, so a
// wrapped key only unwraps under the route it was written for. Example: answers {1,3} give "slot
// answers 1,3", and no answers give "slot login".
QByteArray slotLabel(const QList<int>& answers) {
    if (answers.isEmpty()) return QByteArrayLiteral("slot login");
    QByteArrayList numbers;
    for (int a : answers)
        numbers << QByteArray::number(a);
    return QByteArrayLiteral("slot answers ") + numbers.join(',');
}

// The key that wraps the content key, from a route's secret.
std::optional<QByteArray> derive(const QByteArray& secret, const QByteArray& salt,
                                 unsigned long long ops, std::size_t mem) {
    QByteArray key(KeyBytes, Qt::Uninitialized);
    // A nonzero result from crypto_pwhash becomes nullopt; tryRoute reports that as OutOfMemory
    // and wrapFor throws.
    if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), KeyBytes, secret.constData(),
                      static_cast<unsigned long long>(secret.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return key;
}

QByteArray encrypt(const QByteArray& plain, const QByteArray& ad, const QByteArray& nonce,
                   const QByteArray& key) {
    // Room for the ciphertext plus its 16-byte tag; the resize then applies the length libsodium
    // reports.
    QByteArray out(plain.size() + TagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(out.data()), &length,
        reinterpret_cast<const unsigned char*>(plain.constData()),
        static_cast<unsigned long long>(plain.size()),
        reinterpret_cast<const unsigned char*>(ad.constData()),
        static_cast<unsigned long long>(ad.size()), nullptr,
        reinterpret_cast<const unsigned char*>(nonce.constData()),
        reinterpret_cast<const unsigned char*>(key.constData()));
    out.resize(static_cast<qsizetype>(length));
    return out;
}

std::optional<QByteArray> decrypt(const QByteArray& sealed, const QByteArray& ad,
                                  const QByteArray& nonce, const QByteArray& key) {
    // The sizes are checked first so libsodium never reads a short nonce or key, and a text
    // shorter than a tag can not authenticate.
    if (sealed.size() < TagBytes || nonce.size() != NonceBytes || key.size() != KeyBytes)
        return std::nullopt;
    QByteArray out(sealed.size() - TagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(out.data()), &length, nullptr,
            reinterpret_cast<const unsigned char*>(sealed.constData()),
            static_cast<unsigned long long>(sealed.size()),
            reinterpret_cast<const unsigned char*>(ad.constData()),
            static_cast<unsigned long long>(ad.size()),
            reinterpret_cast<const unsigned char*>(nonce.constData()),
            reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
        // A failed authentication leaves nothing of the attempt in the output buffer.
        sodium_memzero(out.data(), static_cast<size_t>(out.size()));
        return std::nullopt;
    }
    out.resize(static_cast<qsizetype>(length));
    return out;
}

// Wraps the content key for one route: a fresh salt and nonce, a key derived from the route's
// secret at the current limits, and the route's label as associated data. A failed derivation
// throws instead of returning a slot.
Slot wrapFor(const QList<int>& answers, const QByteArray& secret, const SecretBytes& contentKey) {
    Slot slot;
    slot.answers = answers;
    slot.salt = randomBytes(SaltBytes);
    slot.nonce = randomBytes(NonceBytes);
    std::optional<QByteArray> kek = derive(secret, slot.salt, KdfOpsLimit, KdfMemLimit);
    if (!kek) throw std::runtime_error("not enough memory for the key derivation");
    slot.wrapped = encrypt(contentKey.view(), slotLabel(answers), slot.nonce, *kek);
    // The derived key is no longer needed once the wrapped key exists.
    sodium_memzero(kek->data(), static_cast<size_t>(kek->size()));
    return slot;
}

// The stored answers of every set of questions the rule accepts.
QList<QList<int>> answerSets(const SecuritySettings& s) {
    const int n = static_cast<int>(std::min<qsizetype>(s.Questions.count(), 3));
    const int r = s.AnswersRequired;
    QList<QList<int>> sets;
    // A rule asking for no answers, or for more answers than there are questions (at most three),
    // gives no answer slots.
    if (r < 1 || r > n) return sets;
    // Each mask over the first n questions is a subset; only subsets of size r are kept, as
    // ascending 1-based numbers. Example: n = 3 and r = 2 give masks 3, 5 and 6, that is {1,2},
    // {1,3} and {2,3}.
    for (int mask = 1; mask < (1 << n); ++mask) {
        QList<int> set;
        for (int i = 0; i < n; ++i)
            if (mask & (1 << i)) set << i + 1;
        if (set.size() == r) sets << set;
    }
    return sets;
}

// Takes the answer part of each of the first three question items, from the third '|'-separated
// field on. Entry i-1 belongs to question i, which answersSecret relies on when it indexes by
// question number.
QStringList storedAnswers(const SecuritySettings& s) {
    QStringList answers;
    for (qsizetype i = 1; i <= s.Questions.count() && i <= 3; ++i)
        answers << s.Questions.item(i).section(QLatin1Char('|'), 2);
    return answers;
}

// A parsed file: its header and keySlots, the content, and the bytes the
// content's authentication covers.
struct Parsed {
    Header header;
    // The key derivation limits from the kdf line, already bounded by parse.
    unsigned long long ops = 0;
    std::size_t mem = 0;
    QList<Slot> keySlots;
    QByteArray contentNonce;
    QByteArray content;
    // The file's bytes from the magic line through the last slot line, final newline included.
    // seal used exactly these bytes as the content's associated data, so a changed header or slot
    // fails the content's decryption.
    QByteArray authenticated;
};

// The header and key slots are exactly what a save writes: one login slot,
// and for answers only the sets of questions the rule accepts, each once.
// Anything else costs key derivations for nothing and is damage.
bool slotsAsWritten(const Parsed& p) {
    const Header& h = p.header;
    const int questions = static_cast<int>(h.questions.size());
    if (h.loginMode < 1 || h.loginMode > 3 || h.answersRequired < 0 || h.answersRequired > 3 ||
        questions > 3)
        return false;
    int logins = 0;
    QList<QList<int>> sets;
    for (const Slot& slot : p.keySlots) {
        if (slot.answers.isEmpty()) {
            ++logins;
            continue;
        }
        // An answer slot must have the rule's count of answers, appear only once, and list
        // ascending numbers within the header's questions. Example: with 2 questions listed, slots
        // {1,3} and {2,1} are both refused.
        if (slot.answers.size() != h.answersRequired || sets.contains(slot.answers)) return false;
        for (qsizetype k = 0; k < slot.answers.size(); ++k)
            if (slot.answers[k] > questions || (k > 0 && slot.answers[k] <= slot.answers[k - 1]))
                return false;
        sets << slot.answers;
    }
    // There must be exactly one login slot; zero or two are both refused.
    return logins == 1;
}

// withContent: the content is decoded too (4 MB of base64 for 100,000
// records); the header alone, which every open reads, does without.
std::optional<Parsed> parse(const QByteArray& file, bool withContent = true) {
    initSodium();
    // The sum first: any byte changed is damage, found before anything else.
    const qsizetype checkAt = file.lastIndexOf("\ncheck ");
    // A file with no check line, or without a final newline, is damage.
    if (checkAt < 0 || !file.endsWith('\n')) return std::nullopt;
    const QByteArray body = file.left(checkAt + 1);
    // Skips the 7 characters of "\ncheck " and the final newline. For a 32-byte sum the file ends
    // in 72 bytes (7 + 64 hex + 1), so checkAt is size - 72 and the slice is 64 long.
    const QByteArray sumHex = file.mid(checkAt + 7, file.size() - checkAt - 8);
    // The comparison is against lowercase hex, the form seal writes.
    if (sumHex != sumOf(body).toHex()) return std::nullopt;

    Parsed p;
    // The body's final newline is dropped so that the split gives no empty last line.
    const QList<QByteArray> lines = body.left(body.size() - 1).split('\n');
    qsizetype i = 0;
    // Yields the next line's space-separated fields, or an empty list once the lines run out;
    // every later check treats an empty list as a mismatch.
    auto next = [&]() -> QList<QByteArray> {
        return i < lines.size() ? lines[i++].split(' ') : QList<QByteArray>{};
    };
    if (i >= lines.size() || lines[i++] != Magic) return std::nullopt;
    bool ok = false;
    // Accepts only a two-field line with the expected name and a 32-bit integer value; ok carries
    // the outcome to the caller's next check.
    auto number = [&](const QList<QByteArray>& f, const char* name) -> std::int32_t {
        ok = f.size() == 2 && f[0] == name;
        return ok ? f[1].toInt(&ok) : 0;
    };
    p.header.changeStamp = number(next(), "stamp");
    if (!ok) return std::nullopt;
    p.header.loginMode = number(next(), "login");
    if (!ok) return std::nullopt;
    p.header.answersRequired = number(next(), "answers");
    if (!ok) return std::nullopt;
    QList<QByteArray> f = next();
    // Question lines are optional and are read until the first line of another kind; only
    // slotsAsWritten bounds their count.
    while (f.size() == 2 && f[0] == "question") {
        std::optional<QByteArray> text = unb64(f[1]);
        if (!text) return std::nullopt;
        p.header.questions << QString::fromUtf8(*text);
        f = next();
    }
    if (f.size() != 4 || f[0] != "kdf" || f[1] != "argon2id13") return std::nullopt;
    p.ops = f[2].toULongLong(&ok);
    // Limits above MaxOps or MaxMem, or below libsodium's minimums, refuse the file before any
    // derivation runs.
    if (!ok || p.ops < crypto_pwhash_OPSLIMIT_MIN || p.ops > MaxOps) return std::nullopt;
    p.mem = static_cast<std::size_t>(f[3].toULongLong(&ok));
    if (!ok || p.mem < crypto_pwhash_MEMLIMIT_MIN || p.mem > MaxMem) return std::nullopt;
    f = next();
    while (!f.isEmpty() && f[0] == "slot") {
        Slot slot;
        // The index of the salt field: 2 for a login slot, 3 when the answers list sits in
        // between.
        qsizetype at = 2;
        // A login slot keeps its answers empty, which is how every later step tells it apart from
        // an answer slot.
        if (f.size() == 5 && f[1] == "login") {
        } else if (f.size() == 6 && f[1] == "answers") {
            // Each number must lie from 1 to 3; their order, duplicates and count are left to
            // slotsAsWritten.
            for (const QByteArray& n : f[2].split(',')) {
                const int q = n.toInt(&ok);
                if (!ok || q < 1 || q > 3) return std::nullopt;
                slot.answers << q;
            }
            at = 3;
        } else {
            return std::nullopt;
        }
        std::optional<QByteArray> salt = unb64(f[at]);
        std::optional<QByteArray> nonce = unb64(f[at + 1]);
        std::optional<QByteArray> wrapped = unb64(f[at + 2]);
        // A wrapped key is exactly a content key plus its tag, 48 bytes.
        if (!salt || !nonce || !wrapped || salt->size() != SaltBytes ||
            nonce->size() != NonceBytes || wrapped->size() != KeyBytes + TagBytes)
            return std::nullopt;
        slot.salt = *salt;
        slot.nonce = *nonce;
        slot.wrapped = *wrapped;
        p.keySlots << slot;
        f = next();
    }
    // The content line must be the last line of the body; any line after it is damage.
    if (f.size() != 3 || f[0] != "content" || i != lines.size()) return std::nullopt;
    if (!slotsAsWritten(p)) return std::nullopt;
    // readHeader stops here, so the large content is never decoded, but the sum and slot checks
    // have already run.
    if (!withContent) return p;
    std::optional<QByteArray> nonce = unb64(f[1]);
    std::optional<QByteArray> content = unb64(f[2]);
    if (!nonce || !content || nonce->size() != NonceBytes || content->size() < TagBytes)
        return std::nullopt;
    p.contentNonce = *nonce;
    p.content = *content;
    // Cuts at the newline before the content line, which matches what seal passed as associated
    // data.
    p.authenticated = body.left(body.lastIndexOf("\ncontent ") + 1);
    return p;
}

// Decrypts the content with an unwrapped key, and fills plain and keys only when that succeeds.
Refusal openContent(const Parsed& p, const QByteArray& contentKey, QByteArray& plain, Keys& keys) {
    std::optional<QByteArray> opened = decrypt(p.content, p.authenticated, p.contentNonce, contentKey);
    // The slot opened, so the login was right: a content that does not is damage.
    if (!opened) return Refusal::Damaged;
    plain = *opened;
    keys.contentKey = SecretBytes(contentKey);
    keys.keySlots = p.keySlots;
    return Refusal::None;
}

// Runs one derivation and unwrap for one slot. opened tells the caller whether the slot's key
// unwrapped, so a wrong secret can be told apart from Damaged content behind a correct one.
Refusal tryRoute(const Parsed& p, const Slot& slot, const QByteArray& secret, QByteArray& plain,
                 Keys& keys, bool& opened) {
    opened = false;
    std::optional<QByteArray> kek = derive(secret, slot.salt, p.ops, p.mem);
    if (!kek) return Refusal::OutOfMemory;
    std::optional<QByteArray> contentKey =
        decrypt(slot.wrapped, slotLabel(slot.answers), slot.nonce, *kek);
    sodium_memzero(kek->data(), static_cast<size_t>(kek->size()));
    if (!contentKey) return Refusal::WrongLogin;
    opened = true;
    const Refusal r = openContent(p, *contentKey, plain, keys);
    // This copy of the key is wiped whatever the content gave.
    sodium_memzero(contentKey->data(), static_cast<size_t>(contentKey->size()));
    return r;
}

} // namespace

bool isSealedName(const QString& fileName) {
    return fileName.endsWith(QLatin1String(FileEnding));
}

// Example: "a/b.sealed" becomes "a/b.dat", "a/b.dat" becomes "a/b.sealed", and a name with neither
// ending gets ".sealed" appended.
QString otherFormatName(const QString& fileName) {
    if (isSealedName(fileName))
        return fileName.chopped(qsizetype(qstrlen(FileEnding))) + QStringLiteral(".dat");
    const QString dat = QStringLiteral(".dat");
    return (fileName.endsWith(dat) ? fileName.chopped(dat.size()) : fileName) +
           QLatin1String(FileEnding);
}

std::optional<Header> readHeader(const QByteArray& file) {
    std::optional<Parsed> p = parse(file, false);
    if (!p) return std::nullopt;
    return p->header;
}

QByteArray loginSecret(std::int32_t mode, const QString& userId, const QString& password,
                       const QString& pin) {
    // Unit separators between the parts: no value can shift into another.
    const QString sep(QChar(0x1F));
    // The mode leads, so secrets of different modes differ. Mode 1 uses the password only, 2 adds
    // the user id after it, and 3 adds the PIN last.
    QString secret = QString::number(mode) + sep + password;
    if (mode >= 2) secret += sep + userId;
    if (mode >= 3) secret += sep + pin;
    return secret.toUtf8();
}

QByteArray answersSecret(const QList<int>& questions, const QStringList& answers) {
    const QString sep(QChar(0x1F));
    // The leading A keeps answer secrets apart from login secrets, which begin with the mode's
    // digits. Example: questions {1,3} with answers x, y, z give A, 1, x, 3, z joined by 0x1F. A
    // missing answer contributes an empty string.
    QString secret = QStringLiteral("A");
    for (int q : questions)
        secret += sep + QString::number(q) + sep + answers.value(q - 1);
    return secret.toUtf8();
}

void rewrap(Keys& keys, const SecuritySettings& s);

// The key is random and KeyBytes long; if wrapFor throws inside rewrap, no Keys is returned.
Keys newKeys(const SecuritySettings& security) {
    initSodium();
    Keys keys;
    keys.contentKey = SecretBytes::random(KeyBytes);
    rewrap(keys, security);
    return keys;
}

void renew(Keys& keys, const SecuritySettings& security) {
    // Wrapped first: a derivation that fails leaves the old key in use.
    Keys renewed = newKeys(security);
    std::swap(keys.contentKey, renewed.contentKey); // the old one is wiped with renewed
    keys.keySlots = renewed.keySlots;
}

// Replaces every slot, the login slot first and then one per accepted answer set. Each slot costs
// one Argon2id run, so three questions with two answers required mean up to four derivations.
void rewrap(Keys& keys, const SecuritySettings& s) {
    initSodium();
    keys.keySlots.clear();
    keys.keySlots << wrapFor({}, loginSecret(s.LoginMode, s.UserId, s.Password, s.Pin), keys.contentKey);
    const QStringList answers = storedAnswers(s);
    for (const QList<int>& set : answerSets(s)) {
        // No key slot opens with the answer everybody knows: whoever holds
        // the file could try it offline.
        const bool known = std::any_of(set.cbegin(), set.cend(), [&](int question) {
            return SecuritySettings::isDefaultQuestion(s.Questions.item(question));
        });
        if (!known) keys.keySlots << wrapFor(set, answersSecret(set, answers), keys.contentKey);
    }
}

QByteArray seal(const QByteArray& plainProfile, std::int32_t changeStamp,
                const SecuritySettings& s, const Keys& keys) {
    initSodium();
    // The lines are written in exactly the order parse reads them, so a change on one side needs
    // the same change on the other.
    QByteArray out = QByteArray(Magic) + '\n';
    out += "stamp " + QByteArray::number(changeStamp) + '\n';
    out += "login " + QByteArray::number(s.LoginMode) + '\n';
    out += "answers " + QByteArray::number(s.AnswersRequired) + '\n';
    for (qsizetype i = 1; i <= s.Questions.count() && i <= 3; ++i)
        out += "question " + b64(s.Questions.item(i).section(QLatin1Char('|'), 1, 1).toUtf8()) + '\n';
    out += "kdf argon2id13 " + QByteArray::number(KdfOpsLimit) + ' ' +
           QByteArray::number(static_cast<qulonglong>(KdfMemLimit)) + '\n';
    for (const Slot& slot : keys.keySlots)
        out += slotLabel(slot.answers) + ' ' + b64(slot.salt) + ' ' + b64(slot.nonce) + ' ' +
               b64(slot.wrapped) + '\n';
    const QByteArray nonce = randomBytes(NonceBytes);
    // Everything written so far is the associated data, so the content authenticates the header
    // and the slots.
    out += "content " + b64(nonce) + ' ' + b64(encrypt(plainProfile, out, nonce, keys.contentKey.view())) + '\n';
    // The sum also covers the content line, so any changed byte is found as damage before a key is
    // tried.
    out += "check " + sumOf(out).toHex() + '\n';
    return out;
}

Refusal openWithLogin(const QByteArray& file, const QByteArray& secret, QByteArray& plain,
                      Keys& keys) {
    std::optional<Parsed> p = parse(file);
    if (!p) return Refusal::Damaged;
    // parse has ensured exactly one login slot, and answer slots are skipped here.
    for (const Slot& slot : p->keySlots) {
        if (!slot.answers.isEmpty()) continue;
        bool opened = false;
        const Refusal r = tryRoute(*p, slot, secret, plain, keys, opened);
        // A wrong secret on this slot moves on to the next. An opened slot returns its result,
        // Damaged included, and a derivation without memory stops the loop.
        if (opened || r == Refusal::OutOfMemory) return r;
    }
    return Refusal::WrongLogin;
}

Refusal openWithAnswers(const QByteArray& file, const QStringList& typedAnswers, QByteArray& plain,
                        Keys& keys) {
    std::optional<Parsed> p = parse(file);
    if (!p) return Refusal::Damaged;
    QStringList typed;
    for (const QString& answer : typedAnswers)
        typed << trimBlanks(answer);
    for (const Slot& slot : p->keySlots) {
        if (slot.answers.isEmpty()) continue;
        bool opened = false;
        // Each slot's secret uses only the answers to its own questions, so any accepted set
        // answered correctly opens the profile.
        QByteArray secret = answersSecret(slot.answers, typed);
        const Refusal r = tryRoute(*p, slot, secret, plain, keys, opened);
        // Each trial secret is wiped as soon as its slot has been tried.
        wipe(secret);
        if (opened || r == Refusal::OutOfMemory) {
            for (QString& answer : typed)
                wipeText(answer);
            return r;
        }
    }
    for (QString& answer : typed)
        wipeText(answer);
    return Refusal::WrongLogin;
}

// Skips every key derivation, because the given content key decrypts directly; keys is only read.
Refusal openWithKey(const QByteArray& file, const Keys& keys, QByteArray& plain) {
    std::optional<Parsed> p = parse(file);
    if (!p) return Refusal::Damaged;
    std::optional<QByteArray> opened =
        decrypt(p->content, p->authenticated, p->contentNonce, keys.contentKey.view());
    if (!opened) return Refusal::WrongLogin; // sealed anew under another key
    plain = *opened;
    return Refusal::None;
}

SecretBytes historyKey(const Keys& keys) {
    initSodium();
    static_assert(crypto_kdf_KEYBYTES == std::size_t(KeyBytes));
    // A content key of the wrong size gives an empty key instead of a derivation.
    if (keys.contentKey.size() != std::size_t(KeyBytes)) return {};
    QByteArray derived(KeyBytes, '\0');
    // Derives subkey 1 under the 8-byte context that crypto_kdf requires. The same content key
    // always gives the same history key, and a renewed content key gives a different one.
    crypto_kdf_derive_from_key(reinterpret_cast<unsigned char*>(derived.data()), KeyBytes, 1,
                               "TavrHist", keys.contentKey.data());
    SecretBytes key(derived);
    wipe(derived);
    return key;
}

void wipe(QByteArray& bytes) {
    // An empty array is only cleared.
    if (!bytes.isEmpty()) sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

} // namespace tavrino::SealedFormat
