#include "record_history.h"

#include "store/record_pairing.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace tavrino {

namespace {

// What "Delete for good" said, by line and by record: when it was said.
struct ForgottenIndex {
    QHash<QString, QDateTime> lines;
    QHash<QString, QDateTime> keys;

    explicit ForgottenIndex(const QList<RecordVersion>& versions) {
        for (const RecordVersion& v : versions) {
            if (v.kind != RecordVersion::Forgotten) continue;
            QDateTime& byLine = lines[v.line];
            byLine = std::max(byLine, v.at);
            QDateTime& byKey = keys[RecordHistory::recordKey(v.line)];
            byKey = std::max(byKey, v.at);
        }
    }
    bool covers(const RecordVersion& v) const {
        if (lines.isEmpty()) return false;
        if (const auto it = lines.constFind(v.line); it != lines.cend() && it.value() >= v.at)
            return true;
        if (v.kind != RecordVersion::Replaced) return false;
        const auto it = keys.constFind(v.becameKey);
        return it != keys.cend() && it.value() >= v.at;
    }
};

bool within(const RecordVersion& v, const HistoryRules& rules, const QDateTime& now) {
    const int days = v.kind == RecordVersion::Deleted ? rules.binDays : rules.maxAgeDays;
    return v.at >= now.addDays(-days);
}

} // namespace

QString RecordHistory::recordKey(const QString& line) {
    const PasswordRecord r = PasswordRecord::fromLine(line);
    return (r[PasswordRecord::Category] + QChar(0x1f) + r[PasswordRecord::Description])
        .toCaseFolded();
}

namespace {

// Where before and after differ: a save changes a few records and keeps the
// rest in order, so only the lines between what both begin and end with
// are paired. The record panel moves a record it saves to the end: a middle
// that is the same lines shifted by one is that record alone.
struct Middle {
    qsizetype from = 0;      // first line of before's middle
    QStringList before;
    QStringList after;
};

Middle middleOf(const QStringList& b, const QStringList& a) {
    const qsizetype n = b.size();
    const qsizetype m = a.size();
    qsizetype p = 0;
    while (p < n && p < m && b.at(p) == a.at(p)) ++p;
    qsizetype s = 0;
    while (s < n - p && s < m - p && b.at(n - 1 - s) == a.at(m - 1 - s)) ++s;
    Middle middle{p, b.mid(p, n - s - p), a.mid(p, m - s - p)};
    const QStringList& mb = middle.before;
    const QStringList& ma = middle.after;
    const qsizetype k = mb.size();
    if (k > 1 && k == ma.size()) {
        // [X, rest] became [rest, Y]: one record moved to the end.
        bool shifted = true;
        for (qsizetype i = 1; i < k && shifted; ++i) shifted = mb.at(i) == ma.at(i - 1);
        if (shifted) {
            middle.before = {mb.first()};
            middle.after = {ma.last()};
        }
    }
    return middle;
}

} // namespace

QList<RecordVersion> RecordHistory::changes(const RecordList& before, const RecordList& after,
                                            const QDateTime& at, const QString& by) {
    QList<RecordVersion> out;
    const Middle middle = middleOf(before.lines(), after.lines());
    if (middle.before.isEmpty()) return out;
    const RecordPairing pairing(middle.before, middle.after);
    for (qsizetype k = 0; k < middle.before.size(); ++k) {
        const QString& line = middle.before.at(k);
        const int side = pairing.sideOf(k);
        if (side < 0) {
            out.append({RecordVersion::Deleted, line, QString(), at, by});
        } else if (middle.after.at(side) != line) {
            out.append({RecordVersion::Replaced, line, recordKey(middle.after.at(side)), at, by});
        }
    }
    return out;
}

QList<RecordVersion> RecordHistory::versionsOf(const QString& line, const HistoryRules& rules,
                                               const QDateTime& now) const {
    const ForgottenIndex forgottenIndex(m_versions);
    const QString key = recordKey(line);
    // A record deleted and later made anew under the same name has none of
    // the old one's versions.
    QDateTime since;
    for (const RecordVersion& v : m_versions)
        if (v.kind != RecordVersion::Replaced && recordKey(v.line) == key) since = std::max(since, v.at);

    // Newest first; a version under another name leads on to that name's.
    QSet<QString> keys{key};
    QList<int> taken;
    QSet<int> seen;
    for (bool grew = true; grew;) {
        grew = false;
        for (qsizetype i = m_versions.size() - 1; i >= 0; --i) {
            const RecordVersion& v = m_versions.at(i);
            if (v.kind != RecordVersion::Replaced || seen.contains(int(i)) ||
                !keys.contains(v.becameKey) || (since.isValid() && v.at <= since))
                continue;
            seen.insert(int(i));
            if (!within(v, rules, now) || forgottenIndex.covers(v)) continue;
            taken.append(int(i));
            const QString earlier = recordKey(v.line);
            if (!keys.contains(earlier)) {
                keys.insert(earlier);
                grew = true;
            }
        }
    }
    std::sort(taken.begin(), taken.end(), [&](int a, int b) {
        const QDateTime& x = m_versions.at(a).at;
        const QDateTime& y = m_versions.at(b).at;
        return x != y ? x > y : a > b;
    });
    QList<RecordVersion> out;
    for (int i : taken) {
        if (out.size() >= rules.maxVersions) break;
        out.append(m_versions.at(i));
    }
    return out;
}

QList<RecordVersion> RecordHistory::deleted(const RecordList& current, const HistoryRules& rules,
                                            const QDateTime& now) const {
    const ForgottenIndex forgottenIndex(m_versions);
    const QSet<QString> present(current.lines().cbegin(), current.lines().cend());
    QList<RecordVersion> out;
    // The newest event of a line decides: deleted last, it is in the bin;
    // back and replaced since, it is not.
    QSet<QString> decided;
    for (qsizetype i = m_versions.size() - 1; i >= 0; --i) {
        const RecordVersion& v = m_versions.at(i);
        if (v.kind == RecordVersion::Forgotten || decided.contains(v.line)) continue;
        decided.insert(v.line);
        if (v.kind == RecordVersion::Deleted && !present.contains(v.line) &&
            within(v, rules, now) && !forgottenIndex.covers(v))
            out.append(v);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RecordVersion& a, const RecordVersion& b) { return a.at > b.at; });
    return out;
}

void RecordHistory::addUnseen(const QList<RecordVersion>& versions) {
    // A digest stands for each version, so that no extra copy of its words
    // outlives this call.
    auto identity = [](const RecordVersion& v) {
        QString text = QString::number(v.kind) + QChar(0x1f) + QString::number(v.at.toMSecsSinceEpoch()) +
                       QChar(0x1f) + v.by + QChar(0x1f) + v.becameKey + QChar(0x1f) + v.line;
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * 2),
            QCryptographicHash::Sha256);
        wipeText(text);
        return digest;
    };
    QSet<QByteArray> seen;
    for (const RecordVersion& v : std::as_const(m_versions)) seen.insert(identity(v));
    bool added = false;
    for (const RecordVersion& v : versions) {
        if (seen.contains(identity(v))) continue;
        m_versions.append(v);
        added = true;
    }
    if (added)
        std::stable_sort(m_versions.begin(), m_versions.end(),
                         [](const RecordVersion& a, const RecordVersion& b) { return a.at < b.at; });
}

void RecordHistory::prune(const HistoryRules& rules, const QDateTime& now) {
    const ForgottenIndex forgottenIndex(m_versions);
    QHash<QString, int> kept; // per record, counting from the newest
    QList<bool> keep(m_versions.size(), false);
    for (qsizetype i = m_versions.size() - 1; i >= 0; --i) {
        const RecordVersion& v = m_versions.at(i);
        if (v.kind == RecordVersion::Forgotten || !within(v, rules, now) ||
            forgottenIndex.covers(v))
            continue;
        if (v.kind == RecordVersion::Replaced && ++kept[v.becameKey] > rules.maxVersions) continue;
        keep[i] = true;
    }
    QList<RecordVersion> out;
    for (qsizetype i = 0; i < m_versions.size(); ++i) {
        if (keep.at(i)) {
            out.append(m_versions.at(i));
        } else {
            wipeText(m_versions[i].line);
        }
    }
    m_versions.swap(out);
}

void RecordHistory::wipe() {
    for (RecordVersion& v : m_versions) {
        wipeText(v.line);
        wipeText(v.becameKey);
        wipeText(v.by);
    }
    m_versions.clear();
}

} // namespace tavrino
