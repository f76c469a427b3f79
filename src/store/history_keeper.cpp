#include "history_keeper.h"

#include "shell/clock.h"
#include "store/file_ops.h"
#include "store/history_file.h"
#include "store/profile_format.h"
#include "store/save_protocol.h"
#include "store/sealed_format.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace tavrino {

namespace {
// Versions of the profile remembered for a save by another program: the
// one just read, and what came before it.
constexpr int SeenKept = 3;

// Whether the file's oldest versions (as its last batch tells) have
// outlived the rules: a tidy then drops them, about once a day at most.
bool outlived(const std::optional<HistoryFormat::Batch>& last, const HistoryRules& rules,
              const QDateTime& now) {
    if (!last) return false;
    const QDateTime& replaced = last->oldestReplaced;
    const QDateTime& deleted = last->oldestDeleted;
    return (replaced.isValid() && replaced < now.addDays(-rules.maxAgeDays)) ||
           (deleted.isValid() && deleted < now.addDays(-rules.binDays));
}
} // namespace

HistoryKeeper::HistoryKeeper(TextCipher& cipher, const Clock& clock)
    : m_cipher(cipher), m_clock(clock), m_author(workstationAuthor()) {}

QString HistoryKeeper::workstationAuthor() {
    QString user;
    if (const passwd* pw = ::getpwuid(::geteuid())) user = QString::fromLocal8Bit(pw->pw_name);
    if (user.isEmpty()) user = qEnvironmentVariable("USER");
    return user + QLatin1Char('@') + QSysInfo::machineHostName();
}

void HistoryKeeper::useKeys(const SealedFormat::Keys* keys) {
    m_sealed = keys != nullptr;
    if (!keys) return;
    SecretBytes key = SealedFormat::historyKey(*keys);
    if (key == m_sealedKey) return;
    if (!m_sealedKey.isEmpty()) m_formerSealedKey = std::move(m_sealedKey);
    m_sealedKey = std::move(key);
}

HistoryFormat::KeyCover HistoryKeeper::cover() const {
    HistoryFormat::KeyCover c{m_cipher};
    const SecretBytes* former = m_formerSealedKey.isEmpty() ? nullptr : &m_formerSealedKey;
    if (m_sealed) {
        c.sealed = &m_sealedKey;
        c.formerSealed = former;
    } else {
        // Unsealed since: the file is still under the sealed key.
        c.formerSealed = m_sealedKey.isEmpty() ? former : &m_sealedKey;
    }
    return c;
}

void HistoryKeeper::saw(const QByteArray& file, const RecordList& records) {
    // The file a save just recorded is not digested twice.
    const bool recorded = file.constData() == m_recorded.constData() && file.size() == m_recorded.size();
    const QByteArray digest = recorded ? m_recordedDigest : HistoryFormat::digestOf(file);
    m_recorded = QByteArray();
    m_currentDigest = digest;
    if (!m_seen.isEmpty() && m_seen.last().digest == digest) return;
    m_seen.append({digest, records});
    while (m_seen.size() > SeenKept) m_seen.removeFirst();
}

int HistoryKeeper::record(const QString& profilePath, std::int32_t replacedStamp,
                          const RecordList& replaced, const QByteArray& newFile,
                          std::int32_t newStamp, const RecordList& next,
                          const NewFileAccess& access, const QString& aside) {
    const QDateTime now = m_clock.now().toUTC();
    HistoryFile file(cover());
    if (const int error = file.open(HistoryFile::pathFor(profilePath), access)) return error;

    HistoryFormat::Batch batch;
    batch.fromStamp = replacedStamp;
    batch.fromDigest = m_lockedDigest;
    batch.toStamp = newStamp;
    batch.toDigest = HistoryFormat::digestOf(newFile);
    if (file.last()) {
        batch.rules = file.last()->rules;
        // Its save was cut off before the profile landed: it never happened.
        if (file.last()->toDigest != m_lockedDigest && file.last()->fromDigest == m_lockedDigest)
            file.dropLast();
    }
    if (m_rules) batch.rules = *m_rules;
    if (const auto& last = file.last(); last && last->toDigest != m_lockedDigest) {
        // Saved meanwhile by a program that keeps no history: what changed
        // between the version the history ends at and the one locked, as far
        // as this workstation saw that version.
        for (const Seen& seen : m_seen)
            if (seen.digest == last->toDigest) {
                batch.versions = RecordHistory::changes(seen.records, replaced, now, QString());
                break;
            }
    }
    batch.versions += RecordHistory::changes(replaced, next, now, m_author);
    bool forgetting = false;
    for (RecordVersion pending : m_pending) {
        pending.at = now;
        forgetting = forgetting || pending.kind == RecordVersion::Forgotten;
        batch.versions.append(pending);
    }
    const bool tidy = forgetting || !m_copies.isEmpty() || !file.keyAsWanted() || !file.canAppend() ||
                      (m_rules && file.last() && file.last()->rules != *m_rules) ||
                      (file.last() && file.last()->seq + 1 >= HistoryFile::TidyAfter) ||
                      outlived(file.last(), batch.rules, now);
    int error = 0;
    if (!tidy) {
        batch.seq = file.last() ? file.last()->seq + 1 : 1;
        HistoryFormat::noteOldest(batch, file.last() ? &*file.last() : nullptr);
        error = file.append(batch);
    } else {
        // Everything the file holds, tidied to what the rules keep; the new
        // batch stays apart, so a cut-off save is still told.
        QList<HistoryFormat::Batch> batches;
        error = file.readWhole(batches);
        if (!error) {
            HistoryRules rules;
            RecordHistory all = HistoryFormat::historyOf(batches, m_lockedDigest, rules);
            // A word to forget takes its record's versions with it, and is
            // never written itself: it names the record it forgets.
            QList<RecordVersion> words;
            batch.versions.removeIf([&](const RecordVersion& v) {
                if (v.kind != RecordVersion::Forgotten) return false;
                words.append(v);
                return true;
            });
            all.add(words);
            const QStringList copies = takeCopies(all);
            all.prune(batch.rules, now);
            HistoryFormat::Batch kept;
            kept.fromStamp = kept.toStamp = replacedStamp;
            kept.fromDigest = kept.toDigest = m_lockedDigest;
            kept.rules = batch.rules;
            kept.seq = 1;
            kept.versions = all.versions();
            HistoryFormat::noteOldest(kept, nullptr);
            batch.seq = 2;
            HistoryFormat::noteOldest(batch, &kept);
            error = file.rewrite(kept, batch, access, aside);
            if (!error) {
                m_landing = {aside, HistoryFile::pathFor(profilePath)};
                m_copiesIn = copies;
            }
            all.wipe();
            for (RecordVersion& v : kept.versions) wipeText(v.line);
            for (RecordVersion& v : words) wipeText(v.line);
        }
    }
    for (RecordVersion& v : batch.versions) wipeText(v.line);
    if (!error) {
        m_recordedDigest = batch.toDigest;
        m_recorded = newFile;
    }
    return error;
}

int HistoryKeeper::land(SaveProtocol& protocol, const QString& aside) {
    if (m_landing.first.isEmpty()) {
        protocol.forgetTemporary(aside); // no tidy this time: nothing was written there
        return 0;
    }
    const auto [written, path] = std::exchange(m_landing, {});
    const int error = protocol.landTemporary(written, path);
    if (!error) {
        // Their versions are in the file now: the copies go.
        for (const QString& copy : std::exchange(m_copiesIn, {})) FileOps::remove(copy);
        // Written anew under the current key if it was not: the former goes.
        m_formerSealedKey = SecretBytes();
    }
    return error;
}

void HistoryKeeper::notLanded(SaveProtocol& protocol, const QString& aside) {
    // A tidy's new file, if one was begun, is this same temporary.
    m_landing = {};
    protocol.dropTemporary(aside);
    m_copiesIn.clear();
    m_recorded = QByteArray();
}

void HistoryKeeper::saved() {
    // What was set aside for this save is in it; a save that did not land
    // keeps it for the next.
    for (RecordVersion& v : m_pending) wipeText(v.line);
    m_pending.clear();
    m_currentDigest = m_recordedDigest;
}

void HistoryKeeper::takeInCopy(const QString& path) {
    if (!m_copies.contains(path)) m_copies.append(path);
}

QStringList HistoryKeeper::takeCopies(RecordHistory& into) {
    QStringList taken;
    for (const QString& path : std::exchange(m_copies, {})) {
        QByteArray bytes;
        if (FileOps::readAll(path, bytes, ProfileFormat::MaxFileBytes) != 0) continue;
        QList<HistoryFormat::Batch> batches;
        qint64 validEnd = 0;
        const bool known = HistoryFormat::readAll(bytes, cover(), batches, validEnd);
        bytes.fill('\0');
        if (!known) {
            // No history of ours: aside, so that no later save reads it again.
            HistoryFile::moveAside(path);
            continue;
        }
        HistoryRules rules;
        RecordHistory copy = HistoryFormat::historyOf(batches, QByteArray(), rules);
        into.addUnseen(copy.versions());
        copy.wipe();
        taken << path;
    }
    return taken;
}

int HistoryKeeper::read(const QString& profilePath, RecordHistory& out, HistoryRules& rules) const {
    HistoryFile file(cover());
    const int error = file.read(HistoryFile::pathFor(profilePath), m_currentDigest, out, rules);
    if (m_rules) rules = *m_rules;
    return error;
}

void HistoryKeeper::forget(const QString& line) {
    m_pending.append({RecordVersion::Forgotten, line, QString(), QDateTime(), m_author});
}

void HistoryKeeper::setAside(const QString& mine, const QString& theirs) {
    // Theirs deleted it: ours goes to the recycle bin.
    if (theirs.isEmpty())
        m_pending.append({RecordVersion::Deleted, mine, QString(), QDateTime(), m_author});
    else
        m_pending.append({RecordVersion::Replaced, mine, RecordHistory::recordKey(theirs),
                          QDateTime(), m_author});
}

void HistoryKeeper::setRules(const HistoryRules& rules) { m_rules = rules; }

HistoryRules HistoryKeeper::rules(const QString& profilePath) const {
    if (m_rules) return *m_rules;
    HistoryFile file(cover());
    if (file.peek(HistoryFile::pathFor(profilePath)) == 0 && file.last()) return file.last()->rules;
    return HistoryRules{};
}

void HistoryKeeper::forgetSeen() {
    m_recorded = QByteArray();
    for (Seen& seen : m_seen) seen.records.wipe();
    m_seen.clear();
    for (RecordVersion& v : m_pending) wipeText(v.line);
    m_pending.clear();
    m_sealedKey = SecretBytes();
    m_formerSealedKey = SecretBytes();
    m_sealed = false;
}

} // namespace tavrino
