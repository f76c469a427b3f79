/*
 * Switches an opened profile between its two formats around one ordinary save. The constructor
 * points the store at the other format's file name and, when sealing, gives it new keys; attempt
 * saves; finish either moves the profile to the new name or undoes the key change. landedBeside
 * tells whether a conversion's file already stands beside a given path.
 */
#include "format_conversion.h"

#include "store/file_ops.h"

#include <QFileInfo>

#include <exception>

namespace tavrino {

FormatConversion::FormatConversion(ProfileStore& store, bool sealed)
    : m_store(store), m_sealed(sealed),
      m_possible(sealed != store.isSealed() && store.isOpened()) {
    // Possible only when the wanted format differs from the current one and the profile is open;
    // otherwise the store is left untouched.
    if (!m_possible) return;
    m_fileName = SealedFormat::otherFormatName(store.profile().ProfileFileName);
    store.setConversionTarget(m_fileName);
    if (sealed) {
        const SecuritySettings& security = store.profile().Security;
        try {
            store.keys().adopt(
                std::make_unique<SealedFormat::Keys>(SealedFormat::newKeys(security)), security);
        } catch (const std::exception&) {
            // No memory for the key derivation: nothing is converted.
            m_possible = false;
            m_refusal = QStringLiteral("Not enough memory to seal the profile");
            store.setConversionTarget(QString());
        }
    }
}

FormatConversion::~FormatConversion() {
    if (m_possible && !m_finished) finish();
}

bool FormatConversion::finish() {
    m_finished = true;
    if (!m_possible) return false;
    m_store.setConversionTarget(QString());
    Profile& profile = m_store.profile();
    // The save never landed: keys adopted for sealing are dropped and the profile stays under its
    // old name.
    if (!profile.ProfileSaved) {
        if (m_sealed) m_store.forgetKeys();
        return false;
    }
    // The profile goes on under its new name; the old file went with the lock.
    profile.ProfileFileName = m_fileName;
    profile.ProfilePath = m_store.pathOf(m_fileName);
    // Unsealing: the sealed keys are no longer needed once the plain file stands.
    if (!m_sealed) m_store.forgetKeys();
    return true;
}

bool FormatConversion::landedBeside(ProfileStore& store, const QString& path,
                                    const QByteArray& backupContent) {
    const QString otherPath = SealedFormat::otherFormatName(path);
    QByteArray other;
    if (FileOps::readAll(otherPath, other) != 0) return false;
    ProfileCodec& from = store.codecFor(QFileInfo(path).fileName());
    ProfileCodec& to = store.codecFor(QFileInfo(otherPath).fileName());
    if (!to.isWhole(other)) return false;
    ProfileFormat::ReadOutcome outcome;
    const std::int32_t backupStamp = from.stampOf(backupContent, outcome);
    const std::int32_t otherStamp = to.stampOf(other, outcome);
    // A negative stamp means the backup's stamp could not be read. Example: a backup with stamp 7
    // counts only when the other file carries ChangeStamp::next(7).
    return backupStamp >= 0 && otherStamp == ChangeStamp::next(backupStamp);
}

} // namespace tavrino
