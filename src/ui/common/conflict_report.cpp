/*
 * Turns a merge conflict into text for the user; a conflict carries three record lines (the
 * version both sides started from, mine and theirs), and an empty line stands for a side that
 * deleted the record. headline and rows describe the question before it is asked: rows parses all
 * three lines and keeps only the fields where they differ. outcome describes afterwards what each
 * answer did, and its wording depends on which side is empty and on whether the profile keeps a
 * history.
 */
#include "conflict_report.h"

namespace tavrino::ConflictReport {
namespace {
// Indexed by the field's array position from 0, in the record's field order; sized by FieldCount,
// so the captions and the fields stay in step.
const char* const FieldCaptions[PasswordRecord::FieldCount] = {
    "Category", "Description", "User Code", "Password/PIN", "Notes", "Expiry Date", "Web Site",
    "E-mail"};

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

// Uses the description when it has text, else the user code, even when that is empty as well.
QString recordName(const QString& line) {
    const PasswordRecord r = PasswordRecord::fromLine(line);
    return r[PasswordRecord::Description].isEmpty() ? r[PasswordRecord::UserCode]
                                                    : r[PasswordRecord::Description];
}

QString headline(const MergeConflict& conflict) {
    // Named from the version both sides started from; where that line is empty, from mine.
    const QString name = quoted(recordName(conflict.base.isEmpty() ? conflict.mine : conflict.base));
    // Their deletion is checked first, so the later branches only see a conflict where theirs
    // still exists.
    if (conflict.theirs.isEmpty())
        return QStringLiteral("Another user deleted the record %1 that you changed.").arg(name);
    if (conflict.mine.isEmpty())
        return QStringLiteral("Another user changed the record %1 that you deleted.").arg(name);
    return QStringLiteral("Another user changed the record %1 too.").arg(name);
}

QList<Row> rows(const MergeConflict& conflict) {
    const PasswordRecord before = PasswordRecord::fromLine(conflict.base);
    const PasswordRecord mine = PasswordRecord::fromLine(conflict.mine);
    const PasswordRecord theirs = PasswordRecord::fromLine(conflict.theirs);
    QList<Row> out;
    for (int f = 0; f < PasswordRecord::FieldCount; ++f) {
        const QString& b = before.fields[f];
        const QString& m = mine.fields[f];
        const QString& t = theirs.fields[f];
        // Equal on all three sides: nothing to show. A field changed on one side only is still
        // listed, with disputed false.
        if (b == m && m == t) continue;
        // conflict.fields and PasswordRecord::Password are both compared with f + 1, one above the
        // array index; for the fourth caption, f is 3 and the number compared is 4.
        Row row{QString::fromLatin1(FieldCaptions[f]), b, m, t,
                conflict.fields.contains(f + 1), f + 1 == PasswordRecord::Password};
        out.append(row);
    }
    return out;
}

// One line per answer, after a fixed first line, in the order the answers were given.
QString outcome(const QList<Answered>& answers, bool historyKept) {
    // What an answer set aside: dropped, or kept where the window shows it.
    const QString versionAside = historyKept ? QStringLiteral("is in its history (HISTORY)")
                                             : QStringLiteral("was dropped");
    const QString deletionAside = historyKept
                                      ? QStringLiteral("is in the recycle bin (BIN)")
                                      : QStringLiteral("was dropped");
    QStringList lines;
    for (const Answered& a : answers) {
        const MergeConflict& c = a.conflict;
        const QString name = quoted(recordName(c.base.isEmpty() ? c.mine : c.base));
        switch (a.choice) {
        case ConflictChoice::KeepMine:
            // Mine empty means my deletion stood and their version was set aside; theirs empty
            // means my version survived their deletion, which has nothing to set aside.
            lines << (c.mine.isEmpty()
                          ? QStringLiteral("%1: deleted as you did; the other user's version %2.")
                                .arg(name, deletionAside)
                          : c.theirs.isEmpty()
                                ? QStringLiteral("%1: your version was kept; the other user had "
                                                 "deleted it.")
                                      .arg(name)
                                : QStringLiteral("%1: your version was kept; the other user's %2.")
                                      .arg(name, versionAside));
            break;
        // With theirs empty, their deletion stood and my version was set aside like any deleted
        // record.
        case ConflictChoice::KeepTheirs:
            lines << (c.theirs.isEmpty()
                          ? QStringLiteral("%1: deleted as the other user did; your version %2.")
                                .arg(name, deletionAside)
                          : QStringLiteral("%1: the other user's version was kept; yours %2.")
                                .arg(name, versionAside));
            break;
        // Keep both with one side deleted leaves only one version, so it is reported as that
        // side's. With both present, mine is reported under the name markedAsMine gives its line.
        case ConflictChoice::KeepBoth:
            if (c.mine.isEmpty())
                lines << QStringLiteral("%1: the other user's version was kept, as nothing of "
                                        "yours was left to keep.")
                             .arg(name);
            else if (c.theirs.isEmpty())
                lines << QStringLiteral("%1: your version was kept; the other user had deleted "
                                        "it.")
                             .arg(name);
            else
                lines << QStringLiteral("%1: both versions were kept; yours as %2.")
                             .arg(name, quoted(recordName(ProfileMerge::markedAsMine(c.mine))));
            break;
        }
    }
    // Lines are joined with CR LF; with no answers the text is only the first line and its line
    // break.
    return QStringLiteral("Saved together with another user's changes.\r\n") +
           lines.join(QStringLiteral("\r\n"));
}

} // namespace tavrino::ConflictReport
