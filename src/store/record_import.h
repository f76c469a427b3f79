#pragma once

#include "store/profile.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrino {

// Records read from another password manager's CSV export (KeePassXC,
// Bitwarden, Chrome/Chromium/Edge, Firefox, 1Password) or Tavrino's own,
// known by the header row. Every row that can be stored is taken; what was
// changed or left out is said, row by row.
struct RecordImport {
    QString source;                // "KeePassXC", "Bitwarden", ... or empty when refused
    QString error;                 // why nothing could be read at all
    QList<PasswordRecord> records; // those that can be stored
    QStringList notes;             // "row 3 (Shop): ..." for each change or skip
    int skipped = 0;
    int codesKept = 0;             // one-time code secrets put into Notes

    // today: the date relative dates and two-digit years are read against.
    static RecordImport read(QByteArray file, const QDate& today);
    // The same, each record handed to take as it is read instead of kept
    // in records: a large file's rows are never all held at once. When
    // error is set afterwards, what take got must be dropped.
    using Taker = std::function<void(const PasswordRecord&)>;
    static RecordImport read(QByteArray file, const QDate& today, const Taker& take);
};

// What adding the imported records to a profile did.
struct ImportOutcome {
    int added = 0;
    int alreadyThere = 0; // the same record (description, user, password, web site) is there
    QStringList newCategories;
};

// Adds imported records (and their categories) to a profile one at a
// time, never one twice.
class ImportIntoProfile {
public:
    explicit ImportIntoProfile(Profile& profile);
    void add(const PasswordRecord& record);
    const ImportOutcome& outcome() const { return m_outcome; }

private:
    bool isThere(const QString& identity, size_t hash) const;

    Profile& m_profile;
    // The records' identities by their hash, to the records' positions: the
    // identities themselves would hold every password a second time.
    QMultiHash<size_t, qsizetype> m_present;
    ImportOutcome m_outcome;
};

// Adds them all so.
ImportOutcome addImported(Profile& profile, const QList<PasswordRecord>& records);

// The report of an import for the user: what came from where, then each note.
QString importReport(const RecordImport& import, const ImportOutcome& outcome);

// The profile's records as Tavrino's CSV, which read() (and every password
// manager) takes back as they are. forSpreadsheet: a cell a spreadsheet
// would run as a formula (it begins with =, +, -, @, a tab or a carriage
// return) gets a "'" in front, so that opening the file runs nothing a
// record's author planted; such a file no longer reads back exactly.
QByteArray exportCsv(const Profile& profile, bool forSpreadsheet = false);
// How many cells of the export a spreadsheet would run as formulas.
int formulaCells(const Profile& profile);

} // namespace tavrino
