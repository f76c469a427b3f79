/*
 * Turns a password manager's CSV export into profile records and writes a profile back out as CSV.
 * RecordImport::read decodes the bytes, picks the separator from the first line, names the source
 * by the header's columns and maps columns to fields. Each row is then reshaped, checked and
 * either handed to a Taker or noted as skipped. ImportIntoProfile adds the taken records to a
 * profile, skipping any whose identity is already there. importReport sums up both steps, while
 * exportCsv and formulaCells work the other way, from a profile to CSV.
 */
#include "record_import.h"

#include "store/profile_format.h"

#include "store/csv.h"
#include "store/one_time_code.h"
#include "store/date_text.h"

#include <QHash>
#include <QStringDecoder>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace tavrino {

namespace {

using Field = PasswordRecord::Field;

// The exports told apart by columns that only they have.
struct Known {
    const char* name;
    QStringList columns; // all present (lower case)
};

// Checked in this order, and the first source whose every column is in the header names the file.
// So a header holding both KeePassXC's and 1Password's columns counts as KeePassXC.
const QList<Known>& knownSources() {
    static const QList<Known> sources{
        {"Tavrino", {QStringLiteral("category"), QStringLiteral("description"), QStringLiteral("usercode"),
                     QStringLiteral("expirydate")}},
        {"Bitwarden", {QStringLiteral("login_uri"), QStringLiteral("login_username"),
                       QStringLiteral("login_password")}},
        {"KeePassXC", {QStringLiteral("group"), QStringLiteral("title"), QStringLiteral("username"),
                       QStringLiteral("password")}},
        {"Firefox", {QStringLiteral("url"), QStringLiteral("username"), QStringLiteral("password"),
                     QStringLiteral("httprealm")}},
        {"1Password", {QStringLiteral("title"), QStringLiteral("url"), QStringLiteral("username"),
                       QStringLiteral("password"), QStringLiteral("otpauth")}},
        {"Chrome/Chromium/Edge", {QStringLiteral("name"), QStringLiteral("url"), QStringLiteral("username"),
                    QStringLiteral("password")}},
    };
    return sources;
}

// Which column of any of them holds which field, first name first.
const QList<std::pair<Field, QStringList>>& columnNames() {
    // Within each list, the first name the header contains wins. For example, a header with both
    // "username" and "login" takes UserCode from "username".
    static const QList<std::pair<Field, QStringList>> names{
        {PasswordRecord::Category,
         {QStringLiteral("category"), QStringLiteral("group"), QStringLiteral("folder"), QStringLiteral("tags")}},
        {PasswordRecord::Description,
         {QStringLiteral("description"), QStringLiteral("title"), QStringLiteral("name")}},
        {PasswordRecord::UserCode,
         {QStringLiteral("usercode"), QStringLiteral("username"), QStringLiteral("login_username"),
          QStringLiteral("user name"), QStringLiteral("login")}},
        {PasswordRecord::Password, {QStringLiteral("password"), QStringLiteral("login_password")}},
        {PasswordRecord::Notes, {QStringLiteral("notes"), QStringLiteral("note"), QStringLiteral("extra")}},
        {PasswordRecord::ExpiryDate, {QStringLiteral("expirydate"), QStringLiteral("expires")}},
        {PasswordRecord::WebSite,
         {QStringLiteral("website"), QStringLiteral("url"), QStringLiteral("login_uri"), QStringLiteral("web site")}},
        {PasswordRecord::Email, {QStringLiteral("email"), QStringLiteral("e-mail")}},
    };
    return names;
}

QString caption(Field field) {
    // Fields are numbered from 1, as the loop over 1..FieldCount in read shows, so field 1 is the
    // first caption.
    return PasswordRecord::fieldNames()[field - 1];
}

// KeePassXC writes the group's path from its root ("Root/Internet"),
// 1Password the tags ("work,mail"): the group below the root, the first tag.
QString categoryOf(const QString& source, const QString& text) {
    // KeePassXC "Root/Internet/Mail" becomes "Internet/Mail", and a bare "Root" becomes empty.
    // 1Password "work, mail" becomes "work". Other sources keep the trimmed text.
    QString c = text.trimmed();
    // Whatever the root is named ("Root", "Passwords", the database's name).
    if (source == u"KeePassXC") c = c.section(QLatin1Char('/'), 1);
    if (source == u"1Password") c = c.section(QLatin1Char(','), 0, 0).trimmed();
    return c;
}

QString hostOf(const QString& url) {
    const QUrl u = QUrl::fromUserInput(url);
    QString host = u.host();
    if (host.startsWith(QStringLiteral("www."))) host = host.mid(4);
    return host;
}

// A profile's lines break with CR LF, as the Windows version writes them.
QString windowsLineBreaks(QString text) {
    // CR LF goes to LF first so it is not doubled, then lone CRs go to LF, then every LF becomes
    // CR LF. For example, "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Category, Notes, Email and ExpiryDate play no part, so two rows differing only there count as
// one record. The 0x1f separator keeps ("ab","c") apart from ("a","bc").
QString identity(const PasswordRecord& r) {
    return QStringList{r[PasswordRecord::Description], r[PasswordRecord::UserCode],
                       r[PasswordRecord::Password], r[PasswordRecord::WebSite]}
        .join(QChar(0x1f));
}

} // namespace

// Windows-1252's characters at 0x80..0x9F (0 where it has none); the other
// bytes are the Unicode characters of the same number.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// The file's text as its encoding says: UTF-8 (with or without its byte
// order mark), UTF-16 with one; bytes that are no UTF-8 are read as
// Windows-1252 (what spreadsheets on Windows write), and the note says so.
// Nothing is replaced without a word.
static QString decodedText(const QByteArray& file, QStringList& notes) {
    // A byte order mark settles the encoding: a UTF-8 mark is cut off before decoding, and UTF-16
    // is only recognised through its mark.
    if (file.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(file.sliced(3));
    if (file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(file.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        return utf16.decode(file.sliced(2));
    }
    // Without a mark, the whole file is tried as UTF-8, and any invalid sequence sends every byte
    // through the Windows-1252 path instead.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file);
    if (!utf8.hasError()) return text;
    QString windows;
    windows.reserve(file.size());
    // Each byte becomes one character: 0x80..0x9F go through the table, and a 0 entry falls back
    // to the character of the byte's own number.
    for (const char byte : file) {
        const auto b = static_cast<unsigned char>(byte);
        const char16_t high = b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : 0;
        windows += QChar(high ? high : char16_t(b));
    }
    notes << QStringLiteral("the file is not UTF-8: it was read as Windows-1252");
    return windows;
}

RecordImport RecordImport::read(QByteArray file, const QDate& today) {
    QList<PasswordRecord> records;
    RecordImport import =
        read(std::move(file), today, [&records](const PasswordRecord& r) { records << r; });
    // Records are handed out only when the whole read succeeded, so a CSV error part way through
    // leaves records empty.
    if (import.error.isEmpty()) import.records = std::move(records);
    return import;
}

RecordImport RecordImport::read(QByteArray file, const QDate& today, const Taker& take) {
    RecordImport import;
    const QString text = decodedText(file, import.notes);
    // file was taken by value and moved in, so dropping it here frees the only copy of the raw
    // bytes.
    file = QByteArray(); // the text holds it now
    const QStringView firstLine = QStringView(text).left(text.indexOf(QLatin1Char('\n')));
    // Semicolons win only when they outnumber commas on the first line, so a tie (none of either)
    // means a comma. For example, "a;b;c,d" counts 2 to 1 and picks ';'.
    const QChar separator =
        firstLine.count(QLatin1Char(';')) > firstLine.count(QLatin1Char(',')) ? QLatin1Char(';')
                                                                              : QLatin1Char(',');
    Csv::Reader reader(text, separator);
    QStringList row;
    // An empty file yields no row, which is reported as a missing header unless the reader itself
    // failed.
    if (!reader.next(row)) {
        import.error = reader.error().isEmpty()
                           ? QStringLiteral("no header row")
                           : QStringLiteral("not valid CSV: %1").arg(reader.error());
        return import;
    }
    QStringList header;
    for (const QString& h : std::as_const(row))
        header << h.trimmed().toLower();
    for (const Known& k : knownSources()) {
        if (std::all_of(k.columns.cbegin(), k.columns.cend(),
                        [&](const QString& c) { return header.contains(c); })) {
            import.source = QString::fromLatin1(k.name);
            break;
        }
    }
    // Where each field comes from (-1: nowhere).
    QHash<int, qsizetype> from;
    // from.contains stops a later name from overriding an earlier one. indexOf takes the leftmost
    // column when a name appears twice.
    for (const auto& [field, names] : columnNames())
        for (const QString& name : names)
            if (!from.contains(field) && header.contains(name)) from.insert(field, header.indexOf(name));
    // A password column is required, plus a description or web site column to name the record. For
    // example, a header of only username and password is refused.
    if (!from.contains(PasswordRecord::Password) ||
        (!from.contains(PasswordRecord::Description) && !from.contains(PasswordRecord::WebSite))) {
        import.error = QStringLiteral(
            "the header row names no columns Tavrino knows (it reads the CSV exports of "
            "KeePassXC, Bitwarden, Chrome, Edge, Firefox and 1Password, and its own: %1)")
                           .arg(PasswordRecord::fieldNames().join(QLatin1Char(',')));
        return import;
    }
    // The generic name is set only once the header is accepted, so a refused file keeps an empty
    // source.
    if (import.source.isEmpty()) import.source = QStringLiteral("CSV");

    const qsizetype typeColumn = header.indexOf(QStringLiteral("type")); // Bitwarden
    // One-time code secrets (KeePassXC, Bitwarden, 1Password) and custom
    // fields (Bitwarden) have no field of their own: they go into Notes.
    qsizetype codeColumn = -1;
    // The first of these names that the header holds is used, and -1 means none.
    for (const QString& name :
         {QStringLiteral("totp"), QStringLiteral("login_totp"), QStringLiteral("otpauth")})
        if (codeColumn < 0) codeColumn = header.indexOf(name);
    const qsizetype fieldsColumn =
        import.source == u"Bitwarden" ? header.indexOf(QStringLiteral("fields")) : -1;
    // i counts CSV records after the header, blank ones included, so a note's "row 3" is the third
    // data record, not the third line of the file.
    for (qsizetype i = 1; reader.next(row); ++i) {
        if (row.size() == 1 && row[0].trimmed().isEmpty()) continue; // a blank line
        PasswordRecord r;
        // QList::value gives an empty string for a column the row is too short to have.
        for (auto it = from.cbegin(); it != from.cend(); ++it)
            r[static_cast<Field>(it.key())] = row.value(it.value());
        r[PasswordRecord::Category] = categoryOf(import.source, r[PasswordRecord::Category]);
        r[PasswordRecord::Notes] = windowsLineBreaks(r[PasswordRecord::Notes]);
        // Firefox names a login by its site alone.
        if (!from.contains(PasswordRecord::Description))
            r[PasswordRecord::Description] = hostOf(r[PasswordRecord::WebSite]);
        const QString name = r[PasswordRecord::Description].isEmpty()
                                 ? QStringLiteral("row %1").arg(i)
                                 : QStringLiteral("row %1 (%2)").arg(i).arg(r[PasswordRecord::Description]);
        QStringList extra;
        // With no code column, codeColumn is -1 and value gives empty, so nothing is added.
        if (const QString secret = row.value(codeColumn).trimmed(); !secret.isEmpty()) {
            const QString line =
                OneTimeCode::notesLine(secret, r[PasswordRecord::Description].isEmpty()
                                                   ? r[PasswordRecord::UserCode]
                                                   : r[PasswordRecord::Description]);
            // An empty line from OneTimeCode means the secret could not be turned into a notes
            // line, so the raw text is kept and counted as a note rather than in codesKept.
            if (line.isEmpty()) {
                extra << QStringLiteral("One-time code: ") + secret;
                import.notes << QStringLiteral("%1: its one-time code secret is in a form Tavrino "
                                               "can not read; kept in Notes as it was")
                                    .arg(name);
            } else {
                extra << line;
                ++import.codesKept;
            }
        }
        if (const QString fields = row.value(fieldsColumn).trimmed(); !fields.isEmpty())
            extra << fields;
        // The extras follow any existing notes after a CR LF, normalised the same way as the
        // notes.
        if (!extra.isEmpty()) {
            QString& notes = r[PasswordRecord::Notes];
            if (!notes.isEmpty()) notes += QStringLiteral("\r\n");
            notes += windowsLineBreaks(extra.join(QLatin1Char('\n')));
        }
        // Only a note: a non-login item still goes on to be stored like any other row.
        if (typeColumn >= 0 && row.value(typeColumn) != u"login" && !row.value(typeColumn).isEmpty() &&
            r[PasswordRecord::Password].isEmpty() && r[PasswordRecord::UserCode].isEmpty())
            import.notes << QStringLiteral("%1: a %2, not a login; taken with its notes")
                                .arg(name, row.value(typeColumn));

        // "|" separates the fields of a profile line: such a row can not be stored.
        QStringList barred;
        // Checked after the extras are in Notes, so a "|" inside a one-time code or custom field
        // also bars the row.
        for (int f = 1; f <= PasswordRecord::FieldCount; ++f)
            if (r[static_cast<Field>(f)].contains(QLatin1Char('|'))) barred << caption(static_cast<Field>(f));
        if (!barred.isEmpty()) {
            import.notes << QStringLiteral("%1: skipped, \"|\" in %2 can not be stored in a profile")
                                .arg(name, barred.join(QStringLiteral(", ")));
            ++import.skipped;
            continue;
        }
        // Measured on the full line with its extras, so long appended notes can push a row out.
        if (!ProfileFormat::fitsInALine(r.toLine())) {
            import.notes << QStringLiteral("%1: skipped, longer than a line of a profile can hold")
                                .arg(name.left(60));
            ++import.skipped;
            continue;
        }
        // A missing user name becomes the e-mail when there is one, else "(none)". Either way a
        // note records the substitution.
        if (r[PasswordRecord::UserCode].trimmed().isEmpty()) {
            // The record panel asks a user code of every record.
            r[PasswordRecord::UserCode] = r[PasswordRecord::Email].trimmed().isEmpty()
                                              ? QStringLiteral("(none)")
                                              : r[PasswordRecord::Email].trimmed();
            import.notes << QStringLiteral("%1: no user name; \"%2\" put in its place")
                                .arg(name, r[PasswordRecord::UserCode]);
        }
        QString& expiry = r[PasswordRecord::ExpiryDate];
        expiry = expiry.trimmed();
        // A date parseDateText can't read, given today, is cleared rather than skipping the row.
        if (!expiry.isEmpty() && !parseDateText(expiry, today)) {
            import.notes << QStringLiteral("%1: the expiry date \"%2\" is not a date; left out")
                                .arg(name, expiry);
            expiry.clear();
        }
        // Only rows that passed every check reach take; each skip was counted and noted above.
        take(r);
    }
    // An error found after rows were already taken is reported here, and the caller must discard
    // what take received.
    if (!reader.error().isEmpty()) import.error = QStringLiteral("not valid CSV: %1").arg(reader.error());
    return import;
}

ImportIntoProfile::ImportIntoProfile(Profile& profile) : m_profile(profile) {
    m_present.reserve(profile.Records.count());
    // Profile positions are 1-based; only the hash of each identity is kept, mapped to where the
    // record sits.
    for (qsizetype position = 1; position <= profile.Records.count(); ++position)
        m_present.insert(qHash(identity(PasswordRecord::fromLine(profile.Records.item(position)))),
                         position);
}

bool ImportIntoProfile::isThere(const QString& identityText, size_t hash) const {
    // Every position sharing the hash is re-read and its full identity compared, so a hash
    // collision alone never counts as a duplicate.
    for (auto it = m_present.constFind(hash); it != m_present.cend() && it.key() == hash; ++it)
        if (identity(PasswordRecord::fromLine(m_profile.Records.item(it.value()))) == identityText)
            return true;
    return false;
}

void ImportIntoProfile::add(const PasswordRecord& r) {
    const QString identityText = identity(r);
    const size_t hash = qHash(identityText);
    // Duplicates of existing records and of rows added earlier in the same import both land here.
    if (isThere(identityText, hash)) {
        ++m_outcome.alreadyThere;
        return;
    }
    const QString& category = r[PasswordRecord::Category];
    // A category is reported as new only when it was absent and Categories.add succeeded.
    if (!category.isEmpty() && !m_profile.Categories.contains(category) &&
        m_profile.Categories.add(Profile::categoryLine(category), category))
        m_outcome.newCategories << category;
    m_profile.Records.add(r.toLine());
    // The new record was appended, so its position is the new count, which lets a later identical
    // row be found.
    m_present.insert(hash, m_profile.Records.count());
    ++m_outcome.added;
}

ImportOutcome addImported(Profile& profile, const QList<PasswordRecord>& records) {
    ImportIntoProfile into(profile);
    for (const PasswordRecord& r : records)
        into.add(r);
    return into.outcome();
}

QString importReport(const RecordImport& import, const ImportOutcome& outcome) {
    // For example, "KeePassXC export: 12 records added, 2 already there, 1 skipped." Then the new
    // categories, the one-time code count and each note follow, one per line.
    QString report = QStringLiteral("%1 export: %2 records added").arg(import.source).arg(outcome.added);
    if (outcome.alreadyThere > 0)
        report += QStringLiteral(", %1 already there").arg(outcome.alreadyThere);
    if (import.skipped > 0) report += QStringLiteral(", %1 skipped").arg(import.skipped);
    report += QLatin1Char('.');
    if (!outcome.newCategories.isEmpty())
        report += QStringLiteral("\nNew categories: %1.").arg(outcome.newCategories.join(QStringLiteral(", ")));
    if (import.codesKept > 0)
        report += QStringLiteral("\nOne-time code secrets: %1, each in its record's Notes as an "
                                 "otpauth:// line.")
                      .arg(import.codesKept);
    for (const QString& note : import.notes)
        report += QLatin1Char('\n') + note;
    return report;
}

static bool runsAsFormula(const QString& cell) {
    // Only the first character decides, and an empty cell never counts.
    return !cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front());
}

QByteArray exportCsv(const Profile& profile, bool forSpreadsheet) {
    // The header row is Tavrino's own field names, which read() recognises as its own source.
    QString out = Csv::formatRow(PasswordRecord::fieldNames());
    for (const QString& line : profile.Records.lines()) {
        const PasswordRecord r = PasswordRecord::fromLine(line);
        QStringList cells(std::begin(r.fields), std::end(r.fields));
        if (forSpreadsheet)
            for (QString& cell : cells)
                if (runsAsFormula(cell)) cell.prepend(QLatin1Char('\''));
        out += Csv::formatRow(cells);
    }
    // Written as UTF-8 with no byte order mark, which decodedText reads back as UTF-8.
    return out.toUtf8();
}

int formulaCells(const Profile& profile) {
    int count = 0;
    for (const QString& line : profile.Records.lines()) {
        const PasswordRecord r = PasswordRecord::fromLine(line);
        // The same per-cell test as the export, counted whether or not an export would guard them.
        count += int(std::count_if(std::begin(r.fields), std::end(r.fields), runsAsFormula));
    }
    return count;
}

} // namespace tavrino
