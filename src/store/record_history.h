#pragma once

#include "store/profile.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrino {

// A record as it was before a save replaced or deleted it, or a word that
// a deleted one is to be forgotten.
struct RecordVersion {
    enum Kind : quint8 {
        Replaced = 1,  // an edit, a merge answer, an import over it
        Deleted = 2,   // gone from the profile: the recycle bin
        Forgotten = 3, // "Delete for good": the deleted line and its earlier versions go
    };
    Kind kind = Replaced;
    QString line;      // the record line as it was
    QString becameKey; // Replaced: recordKey of the record that took its place
    QDateTime at;      // when the save replaced it (UTC)
    QString by;        // "user@host"; empty: a workstation that keeps no history
};

// How long earlier versions are kept: a save that tidies the history drops
// what is beyond, and nothing beyond is ever shown.
struct HistoryRules {
    int maxVersions = 10;  // per record
    int maxAgeDays = 365;  // of an earlier version
    int binDays = 90;      // of a deleted record
    bool operator==(const HistoryRules&) const = default;
};

// The earlier versions of a profile's records and its recycle bin. The file
// has no record ids: a record is known by its category and description
// (letter case aside), and a version that was renamed leads on to the name
// it took.
class RecordHistory {
public:
    static QString recordKey(const QString& line);

    // What a save from before to after replaces: one version for each
    // record it changes or deletes (records are paired as a merge pairs
    // them; one only moved is unchanged).
    static QList<RecordVersion> changes(const RecordList& before, const RecordList& after,
                                        const QDateTime& at, const QString& by);

    void add(const QList<RecordVersion>& versions) { m_versions += versions; }
    // Another copy's versions (a sync tool's copy of the history): those
    // this one lacks go in, all in the order they were set aside.
    void addUnseen(const QList<RecordVersion>& versions);
    const QList<RecordVersion>& versions() const { return m_versions; }
    bool isEmpty() const { return m_versions.isEmpty(); }

    // Earlier versions of the record now at line, newest first, within rules.
    QList<RecordVersion> versionsOf(const QString& line, const HistoryRules& rules,
                                    const QDateTime& now) const;
    // Deleted records that are not back in current, newest first, one per
    // line, within rules.
    QList<RecordVersion> deleted(const RecordList& current, const HistoryRules& rules,
                                 const QDateTime& now) const;

    // What a tidy keeps: everything any rule still shows, without what was
    // forgotten (nor the word to forget it), oldest first.
    void prune(const HistoryRules& rules, const QDateTime& now);

    // Forgets every version, overwriting the lines first.
    void wipe();

private:
    bool forgotten(const RecordVersion& v) const;
    QList<RecordVersion> m_versions; // oldest first, as saved
};

} // namespace tavrino
