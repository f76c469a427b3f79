/*
 * Command-line views of a record's past. Each command opens and logs into the profile, then reads
 * its history file into an OpenHistory that holds the versions, the rules and one UTC moment.
 * showHistory lists a record's versions, showDeleted lists the recycle bin, and restoreRecord puts
 * a chosen version back and saves the profile. All history queries in one command are given the
 * same rules and the same moment, so they agree on what they return.
 */
#include "history_commands.h"

#include "cli/cli_context.h"
#include "store/held_file.h"
#include "store/record_history.h"

namespace tavrino::cli {

namespace {

// Holds one command's history. The destructor calls wipe, so it runs however the command ends,
// including when a Failure is thrown.
struct OpenHistory {
    RecordHistory history;
    HistoryRules rules;
    QDateTime now;
    ~OpenHistory() { history.wipe(); }
};

// A nonzero result from the read is an error code, and HeldFile::describe turns it into text. The
// time is taken only after a successful read and is kept in UTC.
void readHistory(Context& c, const QString& name, OpenHistory& open) {
    if (const int error = c.history.read(c.profile.ProfilePath, open.history, open.rules))
        throw Failure(QStringLiteral("the history of profile '%1' can not be read: %2")
                          .arg(name, HeldFile::describe(error)));
    open.now = c.clock.now().toUTC();
}

// Builds one tab-separated column: the local time to the minute, then who made the version, or a
// note when no author was recorded.
QString whenAndWho(const RecordVersion& v) {
    return v.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char('\t') +
           (v.by.isEmpty() ? QStringLiteral("(a workstation that keeps no history)") : v.by);
}

// Writes every field as "Name: value", joined by tabs, with the password left out unless asked
// for. A CRLF inside a value becomes " / " so that a version stays on one line. Fields are
// numbered from 1, hence fieldNames()[f - 1].
QString fields(const QString& line, bool password) {
    const PasswordRecord r = PasswordRecord::fromLine(line);
    QStringList out;
    for (int f = 1; f <= PasswordRecord::FieldCount; ++f) {
        if (f == PasswordRecord::Password && !password) continue;
        QString value = r[static_cast<PasswordRecord::Field>(f)];
        value.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
        out << PasswordRecord::fieldNames()[f - 1] + QStringLiteral(": ") + value;
    }
    return out.join(QLatin1Char('\t'));
}

// Returns the deleted versions whose description matches, letter case aside, in the order
// deleted() gives them. restoreRecord numbers these from 1.
QList<RecordVersion> deletedNamed(const OpenHistory& open, const Context& c,
                                  const QString& description) {
    QList<RecordVersion> out;
    for (const RecordVersion& v : open.history.deleted(c.profile.Records, open.rules, open.now))
        if (PasswordRecord::fromLine(v.line)[PasswordRecord::Description].compare(
                description, Qt::CaseInsensitive) == 0)
            out << v;
    return out;
}

} // namespace

// The numbers printed start at 1 and match restoreRecord's version argument. An empty list is not
// a failure: the note goes to stderr and the exit status stays 0.
int showHistory(Context& c, const QString& name, const QString& description, bool password) {
    c.open(name);
    c.login();
    OpenHistory open;
    readHistory(c, name, open);
    const qsizetype at = oneRecordNamed(c.profile, name, description);
    const QList<RecordVersion> versions =
        open.history.versionsOf(c.profile.Records.item(at), open.rules, open.now);
    for (qsizetype i = 0; i < versions.size(); ++i)
        c.out << i + 1 << '\t' << whenAndWho(versions[i]) << '\t'
              << fields(versions[i].line, password) << '\n';
    if (versions.isEmpty())
        c.err << QStringLiteral("record '%1' has no earlier versions\n").arg(description);
    return 0;
}

int showDeleted(Context& c, const QString& name) {
    c.open(name);
    c.login();
    OpenHistory open;
    readHistory(c, name, open);
    for (const RecordVersion& v : open.history.deleted(c.profile.Records, open.rules, open.now))
        c.out << whenAndWho(v) << '\t' << fields(v.line, false) << '\n';
    return 0;
}

// If the description names a current record, its earlier versions are the choices. If it names
// none, the matching deleted records are.
int restoreRecord(Context& c, const QString& name, const QString& description, int version) {
    c.open(name);
    c.login();
    OpenHistory open;
    readHistory(c, name, open);
    const QList<qsizetype> current = recordsNamed(c.profile, description);
    // This call is made only for its throw: with several matches it reports how many, so nothing
    // changes.
    if (current.size() > 1) oneRecordNamed(c.profile, name, description); // says why
    const QList<RecordVersion> versions =
        current.isEmpty() ? deletedNamed(open, c, description)
                          : open.history.versionsOf(c.profile.Records.item(current.first()),
                                                    open.rules, open.now);
    if (versions.isEmpty())
        throw Failure(current.isEmpty()
                          ? QStringLiteral("profile '%1' has no record '%2', nor a deleted one")
                                .arg(name, description)
                          : QStringLiteral("record '%1' has no earlier versions").arg(description));
    // For example, with three versions, 1 to 3 are accepted, and 1 picks versions.at(0), the
    // newest.
    if (version < 1 || version > versions.size())
        throw Failure(QStringLiteral("record '%1' has versions 1 to %2").arg(description).arg(versions.size()));
    const RecordVersion& chosen = versions.at(version - 1);
    const QString category = PasswordRecord::fromLine(chosen.line)[PasswordRecord::Category];
    // A category the profile no longer lists is added back, so the restored record names a
    // category the profile knows.
    if (!category.isEmpty() && !c.profile.Categories.contains(category))
        c.profile.Categories.add(Profile::categoryLine(category), category);
    // A deleted record is appended. A current record is removed and the chosen version is inserted
    // at the same 1-based position, so the record keeps its place.
    if (current.isEmpty()) {
        c.profile.Records.add(chosen.line);
    } else {
        c.profile.Records.remove(current.first());
        c.profile.Records.insert(current.first(), chosen.line);
    }
    c.save(name);
    c.out << QStringLiteral("restored %1 in %2 as it was on %3\n")
                 .arg(description, name,
                      chosen.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return 0;
}

} // namespace tavrino::cli
