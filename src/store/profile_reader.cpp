/*
 * Reads a profile's file into the open profile and logs it in. `read` makes one attempt per call.
 * It refuses a NAME.dat beside a NAME.sealed, takes what the read ahead found on the first read
 * only, and opens the file through the save protocol. For a plain login it then decodes just the
 * settings and keeps the bytes in `m_open.unopened` until `openRecords` decodes the records after
 * a right login. Sealed profiles are read again and decrypted in `unseal` with a secret built from
 * the login. `m_readFailed` and `m_readExplained` tell the caller whether a failure was reported
 * and whether its reason was already given.
 */
#include "profile_reader.h"

#include "crypto/text_cipher.h"
#include "store/file_ops.h"
#include "store/folder_listing.h"
#include "store/held_file.h"
#include "store/history_keeper.h"
#include "store/login_check.h"
#include "store/open_profile.h"
#include "store/profile_manager.h"

#include <exception>
#include <utility>

#include <cerrno>

namespace tavrino {

// Empties categories, records and questions so that no part of a failed read is left in the
// profile, then reports the error.
void ProfileReader::contentLost(bool showErrors, int number, const QString& description) {
    m_open.profile->Categories.clear();
    m_open.profile->Records.clear();
    m_open.profile->Security.Questions.clear();
    reportReadError(showErrors, number, description);
}

QString ProfileReader::damagedText() const {
    return QStringLiteral("%1 is damaged").arg(m_open.profile->ProfileFileName);
}

// With showErrors false nothing is shown and neither flag is set. EWOULDBLOCK (profile in use) and
// ENOMEM count as explained, other errors do not.
void ProfileReader::reportReadError(bool showErrors, int number, const QString& description) {
    if (!showErrors) return;
    m_open.notices.readError(number, description);
    m_readFailed = true;
    m_readExplained = number == EWOULDBLOCK || number == ENOMEM;
}

// Each attempt clears the profile's loaded state, both flags and any deferred bytes, so a retry
// after TryAgain starts clean.
StoreStep ProfileReader::read(bool showErrors, bool lastAttempt, bool forLogin) {
    m_open.profile->ProfileLoaded = false;
    m_readFailed = false;
    m_readExplained = false;
    m_open.unopened = QByteArray();
    const QString path = m_open.pathOf(m_open.profile->ProfileFileName);
    m_open.profile->ProfilePath = path;

    // NAME.dat beside NAME.sealed (a Windows workstation, which does not see
    // the sealed one, may have made it): neither is taken for the profile.
    const FolderListing* listing = std::exchange(m_listing, nullptr);
    // `m_listing` serves only this one read, since the exchange leaves it null. Without it the
    // folder is looked at anew.
    const bool ambiguous =
        listing ? ProfileManager::isAmbiguous(*listing, m_open.profile->name())
                : ProfileManager::isAmbiguous(m_open.protocol.folder(), m_open.profile->name());
    if (ambiguous) {
        // showErrors is false so no read error is shown: the notice below says what happened. Both
        // flags are then set by hand.
        contentLost(false, 0, QString());
        m_open.notices.add(
            QStringLiteral("Both %1 and %2 are in the database folder, so Tavrino can not tell "
                           "which one is the profile %3. Move the one that is not out of the "
                           "folder (a Windows workstation, which does not see %2, may have "
                           "made %1), then choose the profile again.")
                .arg(m_open.profile->name() + QStringLiteral(".dat"),
                     m_open.profile->name() + QLatin1String(SealedFormat::FileEnding),
                     m_open.profile->name()));
        m_readFailed = true;
        m_readExplained = true;
        return StoreStep::Finished;
    }
    QByteArray content;
    // Only the first read may take what was read ahead: it was decoded into
    // a new profile, as this one still is then.
    std::optional<ProfileReadAhead::Found> found = m_readAhead.take(path);
    // `m_readBefore` turns true at the first call, so every later read drops what was read ahead
    // even when it was for this path.
    if (std::exchange(m_readBefore, true)) found.reset();
    m_open.protocol.useListing(listing);
    // The file as the read began: a save that lands meanwhile changes it.
    FileOps::FileLook seen;
    int error = m_open.protocol.open(path, content, found ? &found->read : nullptr, &seen);
    // After a failed open, `knew` is given empty text rather than a look of the file.
    m_open.live.knew(error ? QByteArray() : FileOps::lookText(seen));
    // EBUSY means a save is under way: the caller is asked to try again. On the last attempt it
    // becomes EWOULDBLOCK, which `reportReadError` treats as explained.
    if (error == EBUSY) {
        if (!lastAttempt) return StoreStep::TryAgain;
        error = EWOULDBLOCK; // still somebody's save: the profile is in use
    }
    if (error) {
        contentLost(showErrors, error, HeldFile::describe(error));
        return StoreStep::Finished;
    }
    // Not for login, or sealed: the whole content goes through the file's codec. Content is
    // shelved only when no failure was recorded.
    if (!forLogin || m_open.isSealed()) {
        if (readContent(content, showErrors)) {
            noteSealedStamp();
            if (!m_readFailed) m_open.shelve(path, m_open.profile->ChangeStamp, content);
        }
        return StoreStep::Finished;
    }
    // The login needs the settings, not the records: they stay encrypted
    // until it succeeds (start and lock need not decrypt thousands of them).
    ProfileCodec::Decoded decoded;
    // Decoded ahead, when the open took the bytes read ahead (the same data).
    if (found && found->decoded && content.constData() == found->read.content.constData()) {
        // The same data pointer shows the open handed over the read-ahead buffer itself, so its
        // decoding holds. recordsDeferred keeps `takeDecoded` from calling `setBase` on a part
        // read.
        decoded.outcome = found->outcome;
        decoded.recordsDeferred = true;
        m_open.profile->setContent(found->decoded->content());
    } else {
        decoded = m_open.compatible.decodeForLogin(content, *m_open.profile);
    }
    // Checksum lines reported now are remembered, so `openRecords` does not report them a second
    // time.
    m_reportedChecksums = decoded.outcome.checksumFailures;
    // The bytes are kept for `openRecords` only after a clean settings decode.
    if (takeDecoded(decoded, showErrors) && !m_readFailed) {
        m_open.unopened = content;
        m_open.shelve(path, m_open.profile->ChangeStamp, content);
    }
    return StoreStep::Finished;
}

// The records of the file read at the open, once the login is right; what
// the read finds now (a damaged record) is said as the open would have.
bool ProfileReader::openRecords() {
    // A null buffer means nothing was deferred: a whole read, a sealed profile or records already
    // opened. The exchange makes a second call a no-op.
    if (m_open.unopened.isNull()) return true;
    const QByteArray content = std::exchange(m_open.unopened, QByteArray());
    ProfileCodec::Decoded decoded = m_open.compatible.decode(content, *m_open.profile);
    decoded.outcome.checksumFailures.removeIf(
        [&](int line) { return m_reportedChecksums.contains(line); });
    if (!takeDecoded(decoded, true) || m_readFailed) return false;
    // History sees the content only once its records were decoded without failure.
    if (m_open.history) m_open.history->saw(content, m_open.profile->Records);
    return true;
}

bool ProfileReader::readContent(const QByteArray& content, bool showErrors) {
    return takeDecoded(
        m_open.codecFor(m_open.profile->ProfileFileName).decode(content, *m_open.profile),
        showErrors);
}

// A damaged file reports EILSEQ. A header-only decode counts as loaded with no outcome checked.
// CountMismatch loads but marks the read failed. ReadError and InvalidData leave the profile
// unloaded. The result is `ProfileLoaded`, as set by this or an earlier decode.
bool ProfileReader::takeDecoded(const ProfileCodec::Decoded& decoded, bool showErrors) {
    if (decoded.damaged) {
        contentLost(showErrors, EILSEQ, damagedText());
        return false;
    }
    if (decoded.headerOnly) {
        m_open.profile->ProfileLoaded = true;
        return true;
    }
    const bool whole = !decoded.recordsDeferred;
    const ProfileFormat::ReadOutcome& outcome = decoded.outcome;
    m_open.notices.checksumFailures(outcome.checksumFailures, m_open.profile->ProfileFileName);
    switch (outcome.kind) {
    case ProfileFormat::ReadOutcome::Complete:
        m_open.profile->ProfileLoaded = true;
        if (whole) m_open.setBase();
        break;
    case ProfileFormat::ReadOutcome::CountMismatch:
        m_open.notices.add(QStringLiteral("Invalid Data!."));
        m_readFailed = true;
        m_open.profile->ProfileLoaded = true;
        break;
    case ProfileFormat::ReadOutcome::ReadError:
        reportReadError(showErrors, outcome.errorNumber, outcome.errorDescription);
        break;
    case ProfileFormat::ReadOutcome::InvalidData:
        m_open.cipher.invalidData();
        break;
    }
    return m_open.profile->ProfileLoaded;
}

// Plain profiles are checked against the settings the login decode read, then get their records.
// For sealed ones LoginMode picks the secret's parts: mode 2 adds the user id to the password, and
// mode 3 adds the PIN as well.
bool ProfileReader::logIn(const QString& userId, const QString& password, const QString& pin) {
    if (!m_open.isSealed())
        return CheckLogin(m_open.profile->Security, userId, password, pin) && openRecords();
    const std::int32_t mode = m_open.profile->Security.LoginMode;
    QByteArray secret =
        SealedFormat::loginSecret(mode, mode >= 2 ? trimBlanks(userId) : QString(),
                                  trimBlanks(password), mode >= 3 ? trimBlanks(pin) : QString());
    const bool opened =
        unseal([&](const QByteArray& file, QByteArray& plain, SealedFormat::Keys& keys) {
            return SealedFormat::openWithLogin(file, secret, plain, keys);
        });
    // The secret is wiped whether or not the file opened.
    SealedFormat::wipe(secret);
    return opened;
}

StoreStep ProfileReader::tryLogIn(const std::function<bool()>& login, bool lastAttempt,
                                  bool& loggedIn) {
    // For the length of this one login, `unseal` may answer EBUSY with a retry. The flag is set
    // back to true afterwards, so a later direct login reports EBUSY instead of waiting for a
    // retry nobody asks for.
    m_lastLoginAttempt = lastAttempt;
    m_loginMetSave = false;
    m_readExplained = false;
    m_readFailed = false;
    loggedIn = login();
    m_lastLoginAttempt = true;
    return m_loginMetSave ? StoreStep::TryAgain : StoreStep::Finished;
}

bool ProfileReader::logInByAnswers(const QStringList& typedAnswers) {
    if (!m_open.isSealed())
        return CheckSecretAnswers(m_open.profile->Security, typedAnswers) && openRecords();
    return unseal([&](const QByteArray& file, QByteArray& plain, SealedFormat::Keys& keys) {
        return SealedFormat::openWithAnswers(file, typedAnswers, plain, keys);
    });
}

bool ProfileReader::unseal(const std::function<SealedFormat::Refusal(const QByteArray&, QByteArray&,
                                                                     SealedFormat::Keys&)>& open) {
    // Keys are forgotten first, so a failed unseal leaves none from before.
    m_open.keys.forget();
    // Read again: another workstation may have saved since the header was read.
    QByteArray file;
    if (int error = m_open.protocol.open(m_open.profile->ProfilePath, file)) {
        if (error == EBUSY && !m_lastLoginAttempt) {
            m_loginMetSave = true;
            return false;
        }
        if (error == EBUSY) error = EWOULDBLOCK;
        reportReadError(true, error, HeldFile::describe(error));
        return false;
    }
    auto keys = std::make_unique<SealedFormat::Keys>();
    QByteArray plain;
    // Starts as OutOfMemory, so a thrown exception is reported as lack of memory.
    SealedFormat::Refusal refusal = SealedFormat::Refusal::OutOfMemory;
    try {
        refusal = open(file, plain, *keys);
    } catch (const std::exception&) {
        // libsodium could not start, or get memory: said, never thrown on.
    }
    if (refusal == SealedFormat::Refusal::OutOfMemory) {
        reportReadError(true, ENOMEM,
                        QStringLiteral("Not enough memory to open the sealed profile"));
        return false;
    }
    // A wrong login is not reported here: the caller only sees false.
    if (refusal == SealedFormat::Refusal::WrongLogin) return false;
    if (refusal == SealedFormat::Refusal::Damaged) {
        reportReadError(true, EILSEQ, damagedText());
        return false;
    }
    // The plaintext is wiped right after decoding. Keys are adopted only when the profile loaded.
    takeDecoded(m_open.sealed.decodeOpened(plain, *m_open.profile), true);
    SealedFormat::wipe(plain);
    if (!m_open.profile->ProfileLoaded) return false;
    m_open.keys.adopt(std::move(keys), m_open.profile->Security);
    if (m_open.history) m_open.history->useKeys(m_open.keys.keys());
    m_open.setBase(); // now opened: its stamp is one this workstation has seen
    return true;
}

// An older sealed file than one opened here before: put back, perhaps to
// undo what was saved since.
void ProfileReader::noteSealedStamp() {
    // Only sealed profiles are checked, against the highest change stamp opened here for that
    // path.
    if (!m_open.isSealed() ||
        !m_open.stamps.isRollback(m_open.profile->ProfilePath, m_open.profile->ChangeStamp))
        return;
    m_open.notices.add(
        QStringLiteral("%1 is older (change stamp %2) than a version this workstation has opened "
                       "before (change stamp %3): an old copy may have been put back, and what "
                       "was saved since is not in it.")
            .arg(m_open.profile->ProfileFileName)
            .arg(m_open.profile->ChangeStamp)
            .arg(m_open.stamps.highest(m_open.profile->ProfilePath)),
        QStringLiteral("Tavrino"));
}

} // namespace tavrino
