/*
 * Tests that RecordImport::read recognises each exporter's CSV by its header, decodes its
 * encoding, maps each row onto the eight fields of a PasswordRecord, and explains every change or
 * skipped row in its notes. A table-driven suite feeds one file per exporter and compares the
 * reported source, every record field by field, and the notes in order. Separate tests cover
 * pipes, an oversized row, encodings, unreadable input, duplicates and the export helpers. Every
 * read is given the same fixed date.
 */
#include "store/record_import.h"

#include <gtest/gtest.h>

using namespace tavrino;

namespace {

// Passed to each read, so whatever read does with the current day is the same on every run.
const QDate Today(2026, 12, 10);

struct Expected {
    // Category, Description, UserCode, Password, Notes, ExpiryDate, WebSite, Email
    QStringList fields;
};

// One exporter's file and everything read must make of it. what labels failure messages and
// becomes the test's name, source is the label read must report, records holds each expected
// record's eight fields in stored order, and notes must match exactly and in order.
struct PeerCase {
    const char* what;
    QByteArray file;
    const char* source;
    QList<QStringList> records;
    QStringList notes;
};

// Copies the record's fields into a list, so a whole row compares in one EXPECT_EQ and a mismatch
// prints every field.
QStringList fieldsOf(const PasswordRecord& r) {
    return QStringList(std::begin(r.fields), std::end(r.fields));
}

class PeerExports : public ::testing::TestWithParam<PeerCase> {};

// Each peer's export as it writes it, known by its header; each row checked
// field by field; what was changed or left out said per row.
TEST_P(PeerExports, ImportEveryRowThatCanBeStored) {
    const PeerCase& c = GetParam();
    const RecordImport import = RecordImport::read(c.file, Today);
    // ASSERT rather than EXPECT: after a failed read there are no records worth indexing.
    ASSERT_TRUE(import.error.isEmpty()) << c.what << ": " << import.error.toStdString();
    EXPECT_EQ(import.source, QString::fromUtf8(c.source)) << c.what;
    // Checked before the loop, so records[i] can never run past what read returned.
    ASSERT_EQ(import.records.size(), c.records.size()) << c.what;
    for (qsizetype i = 0; i < c.records.size(); ++i)
        EXPECT_EQ(fieldsOf(import.records[i]), c.records[i]) << c.what << " record " << i;
    EXPECT_EQ(import.notes, c.notes) << c.what;
}

// Worked examples from the table. A group path "Root/Internet" keeps only its last part,
// "Internet", while "Root" alone becomes an empty Category. A line break inside quotes is stored
// as "\r\n", and a doubled quote unquotes to one. An empty user name becomes "(none)" with a note.
// A www host gives the Description "example.org". The first of several tags, "finance", becomes
// the Category. One-time codes and custom fields are appended to Notes, one per line. An expiry
// date that does not parse is dropped, but "31/12/2027" is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, PeerExports,
    ::testing::Values(
        PeerCase{"keepassxc",
                 "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                 "\"Last Modified\",\"Created\"\n"
                 "\"Root/Internet\",\"Forum, the big one\",\"bob\",\"p\"\"w,1\",\"https://forum.example.net\","
                 "\"line one\nline two\",\"\",\"0\",\"2026-01-01T00:00:00Z\",\"2026-01-01T00:00:00Z\"\n"
                 "\"Root\",\"Top\",\"\",\"t0p\",\"\",\"\",\"\",\"0\",\"\",\"\"\n",
                 "KeePassXC",
                 {{"Internet", "Forum, the big one", "bob", "p\"w,1", "line one\r\nline two", "",
                   "https://forum.example.net", ""},
                  {"", "Top", "(none)", "t0p", "", "", "", ""}},
                 {"row 2 (Top): no user name; \"(none)\" put in its place"}},
        PeerCase{"bitwarden",
                 "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
                 "login_totp\r\n"
                 "Mail,,login,Webmail,,,0,https://mail.example.com,alice@example.com,Tr0ub4dor&3,\r\n"
                 ",,note,Secret note,\"some text\",,0,,,,\r\n",
                 "Bitwarden",
                 {{"Mail", "Webmail", "alice@example.com", "Tr0ub4dor&3", "", "", "https://mail.example.com", ""},
                  {"", "Secret note", "(none)", "", "some text", "", "", ""}},
                 {"row 2 (Secret note): a note, not a login; taken with its notes",
                  "row 2 (Secret note): no user name; \"(none)\" put in its place"}},
        PeerCase{"chrome",
                 "name,url,username,password,note\r\n"
                 "shop.example.com,https://shop.example.com/login,me,pw|bad,\r\n"
                 "bank.example.com,https://bank.example.com/,dave,S4v!ngs,\"a, note\"\r\n",
                 "Chrome/Chromium/Edge",
                 {{"", "bank.example.com", "dave", "S4v!ngs", "a, note", "", "https://bank.example.com/", ""}},
                 {"row 1 (shop.example.com): skipped, \"|\" in Password can not be stored in a profile"}},
        PeerCase{"firefox with a byte order mark",
                 "\xEF\xBB\xBF\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\","
                 "\"timeCreated\",\"timeLastUsed\",\"timePasswordChanged\"\r\n"
                 "\"https://www.example.org\",\"carol\",\"c4rol!\",,\"https://www.example.org\",\"{1}\","
                 "\"1\",\"1\",\"1\"\r\n",
                 "Firefox",
                 {{"", "example.org", "carol", "c4rol!", "", "", "https://www.example.org", ""}},
                 {}},
        PeerCase{"1password",
                 "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes\n"
                 "Bank,https://bank.example.com,dave,d@ve,,false,false,\"finance,home\",\n",
                 "1Password",
                 {{"finance", "Bank", "dave", "d@ve", "", "", "https://bank.example.com", ""}},
                 {}},
        // One-time code secrets and custom fields have no field of their
        // own: they go into Notes, never dropped.
        PeerCase{"keepassxc with a one-time code",
                 "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                 "\"Last Modified\",\"Created\"\n"
                 "\"Passwords/Work\",\"Mail\",\"me\",\"pw\",\"\",\"a note\","
                 "\"otpauth://totp/Mail:me?secret=JBFHX9CSUMMI2IFV&issuer=Mail\",\"0\",\"\",\"\"\n",
                 "KeePassXC",
                 {{"Work", "Mail", "me", "pw",
                   "a note\r\notpauth://totp/Mail:me?secret=JBFHX9CSUMMI2IFV&issuer=Mail", "", "", ""}},
                 {}},
        PeerCase{"bitwarden with secrets and fields",
                 "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
                 "login_totp\n"
                 ",,login,Webmail,,\"PIN: 1234\nRecovery: abc\",0,,alice,pw,jbsw y3dp ehpk 3pxp\n"
                 ",,login,Game,,,0,,bob,pw,steam://ABCDE\n",
                 "Bitwarden",
                 {{"", "Webmail", "alice", "pw",
                   "otpauth://totp/Webmail?secret=JBFHX9CSUMMI2IFV\r\nPIN: 1234\r\nRecovery: abc", "", "",
                   ""},
                  {"", "Game", "bob", "pw", "One-time code: steam://ABCDE", "", "", ""}},
                 {"row 2 (Game): its one-time code secret is in a form Tavrino can not read; kept in "
                  "Notes as it was"}},
        PeerCase{"1password with a one-time code",
                 "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes\n"
                 "Bank,,dave,d@ve,otpauth://totp/Bank?secret=GEZDGNBVGY3TQOJQ&digits=8,false,false,,\n",
                 "1Password",
                 {{"", "Bank", "dave", "d@ve", "otpauth://totp/Bank?secret=GEZDGNBVGY3TQOJQ&digits=8", "",
                   "", ""}},
                 {}},
        PeerCase{"tavrino with semicolons",
                 "Category;Description;UserCode;Password;Notes;ExpiryDate;WebSite;Email\n"
                 "Web;Semi;me;pw;;31/12/2027;;\n"
                 "Web;Late;me;pw;;someday;;me@example.com\n",
                 "Tavrino",
                 {{"Web", "Semi", "me", "pw", "", "31/12/2027", "", ""},
                  {"Web", "Late", "me", "pw", "", "", "", "me@example.com"}},
                 {"row 2 (Late): the expiry date \"someday\" is not a date; left out"}}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in parameter names, so "firefox
        // with a byte order mark" becomes "firefox_with_a_byte_order_mark". The cast keeps isalnum
        // away from negative char values.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// "|" separates a stored line's fields: in any field of a row it would add
// a field, and the next open would call the line invalid. No record that is
// kept holds one, and the row is named.
TEST(RecordImport, APipeInAnyFieldNeverReachesAStoredLine) {
    // The columns in the program's own stored order, joined with ';' below, so each field's name
    // is also its column.
    const QStringList header = {"Category", "Description", "UserCode", "Password",
                                "Notes", "ExpiryDate", "WebSite", "Email"};
    // Each pass puts "a|b" in a different one of the eight fields, so every column's handling of
    // the separator is checked.
    for (qsizetype field = 0; field < header.size(); ++field) {
        QStringList row = {"Web", "Shop", "me", "pw", "note", "31/12/2027", "https://shop.example", "me@example.com"};
        row[field] = QStringLiteral("a|b");
        const RecordImport import =
            RecordImport::read((header.join(';') + '\n' + row.join(';') + '\n').toUtf8(), Today);
        ASSERT_TRUE(import.error.isEmpty()) << header[field].toStdString();
        for (const PasswordRecord& r : import.records)
            for (const QString& value : r.fields)
                EXPECT_FALSE(value.contains(QLatin1Char('|'))) << header[field].toStdString();
        // Data rows are counted from 1 after the header, so the single row here must be named "row
        // 1" in the first note.
        ASSERT_FALSE(import.notes.isEmpty()) << header[field].toStdString();
        EXPECT_TRUE(import.notes.first().startsWith(QStringLiteral("row 1 (")))
            << import.notes.first().toStdString();
    }
}

// A row whose record would not fit in a line of the profile (a huge field)
// is skipped and named; it would have locked everyone out of the profile.
TEST(RecordImport, ARowLongerThanALineIsSkippedAndNamed) {
    const QByteArray header = "Category;Description;UserCode;Password;Notes;ExpiryDate;WebSite;Email\n";
    // 1500 × 1024 = 1,536,000 bytes of 'x' in Notes. The small row after it shows that one skipped
    // row does not stop the rows that follow.
    const QByteArray huge = header + "Web;Huge;me;pw;" + QByteArray(1500 * 1024, 'x') + ";;;\n" +
                            "Web;Small;me;pw;;;;\n";
    const RecordImport import = RecordImport::read(huge, Today);
    ASSERT_EQ(import.records.size(), 1);
    EXPECT_EQ(import.records[0][PasswordRecord::Description], QStringLiteral("Small"));
    EXPECT_EQ(import.skipped, 1);
    EXPECT_EQ(import.notes, QStringList{QStringLiteral("row 1 (Huge): skipped, longer than a line of a profile can hold")});
}

// Each encoding a password manager or a spreadsheet writes reads as the same
// text; bytes that are no UTF-8 are read as Windows-1252 and it is said.
TEST(RecordImport, TheFilesEncodingIsRecognisedNeverReplacedSilently) {
    const QString csv = QStringLiteral("Category,Description,UserCode,Password\nWeb,Pässé €,me,pw\n");
    // UTF-16 is built by hand from each 16-bit code unit behind its byte order mark. For 'C'
    // (0x0043), little-endian writes 43 00 and big-endian writes 00 43.
    QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
    for (QChar c : csv) {
        utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xFF);
    }
    // toLatin1 turns 'ä' and 'é' into single bytes and the euro sign into '?'. The csv holds no
    // other '?', so the replace below changes only that one character.
    QByteArray windows = csv.toLatin1();
    windows.replace('?', '\x80'); // the euro sign, which Latin-1 has not
    const struct {
        const char* what;
        QByteArray file;
        QStringList notes;
    } cases[] = {
        {"utf-8", csv.toUtf8(), {}},
        {"utf-8 with its mark", "\xEF\xBB\xBF" + csv.toUtf8(), {}},
        {"utf-16 le", utf16le, {}},
        {"utf-16 be", utf16be, {}},
        {"windows-1252", windows, {QStringLiteral("the file is not UTF-8: it was read as Windows-1252")}},
    };
    for (const auto& c : cases) {
        const RecordImport import = RecordImport::read(c.file, Today);
        ASSERT_TRUE(import.error.isEmpty()) << c.what << ": " << import.error.toStdString();
        ASSERT_EQ(import.records.size(), 1) << c.what;
        EXPECT_EQ(import.records[0][PasswordRecord::Description], QStringLiteral("Pässé €")) << c.what;
        // Only the leading notes are compared, so notes that come after the encoding note do not
        // fail the other cases.
        EXPECT_EQ(import.notes.mid(0, c.notes.size()), c.notes) << c.what;
        // Checks both ways: the Windows-1252 note appears for that file and for no other encoding.
        EXPECT_EQ(import.notes.contains(QStringLiteral("the file is not UTF-8: it was read as Windows-1252")),
                  !c.notes.isEmpty()) << c.what;
    }
}

// Three ways to refuse. With no bytes there is no header. A header of unknown columns gives an
// error that names a format read does know. A quote left open to the end is not valid CSV.
TEST(RecordImport, RefusesWhatItCanNotRead) {
    EXPECT_TRUE(RecordImport::read("", Today).error.contains(QStringLiteral("no header")));
    EXPECT_TRUE(RecordImport::read("a,b\n1,2\n", Today).error.contains(QStringLiteral("KeePassXC")));
    EXPECT_TRUE(RecordImport::read("name,url,username,password\n\"open,x\n", Today)
                    .error.contains(QStringLiteral("not valid CSV")));
}

// Twice imported, once there; export reads back to the same records.
TEST(RecordImport, NeverTwiceAndExportReadsBack) {
    // Rows 1 and 2 are identical. Row 3's quoted password unquotes to: p, "q".
    const RecordImport import = RecordImport::read(
        "name,url,username,password\r\nA,https://a.example,u,p\r\nA,https://a.example,u,p\r\n"
        "B,,u2,\"p, \"\"q\"\"\"\r\n",
        Today);
    Profile profile;
    // Counted in file order: A is added, A again is already there, and B is added, giving 2 and 1.
    ImportOutcome first = addImported(profile, import.records);
    EXPECT_EQ(first.added, 2);
    EXPECT_EQ(first.alreadyThere, 1) << "the same row twice in one file";
    // The same three records against the profile that now holds them: none added, all three
    // already there.
    ImportOutcome second = addImported(profile, import.records);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.alreadyThere, 3);
    EXPECT_EQ(importReport(import, second),
              QStringLiteral("Chrome/Chromium/Edge export: 0 records added, 3 already there."));

    // exportCsv writes the program's own format, so the read-back source is that format. Imported
    // record i must equal profile item i + 1 line for line.
    const RecordImport back = RecordImport::read(exportCsv(profile), Today);
    EXPECT_EQ(back.source, QStringLiteral("Tavrino"));
    ASSERT_EQ(back.records.size(), 2);
    for (qsizetype i = 0; i < 2; ++i)
        EXPECT_EQ(back.records[i].toLine(), profile.Records.item(i + 1));
}

} // namespace

// By default the export is what peers read back, cell for cell; for a
// spreadsheet a cell it would run as a formula is shown instead of run.
TEST(RecordImport, ExportForASpreadsheetShowsFormulasInsteadOfRunningThem) {
    // Outside the anonymous namespace, so this test reaches Today and the helpers only because
    // they are declared above it in the same file.
    Profile p;
    PasswordRecord r;
    r[PasswordRecord::Description] = QStringLiteral("=HYPERLINK(\"https://evil.example\")");
    r[PasswordRecord::UserCode] = QStringLiteral("@me");
    r[PasswordRecord::Password] = QStringLiteral("-pw+");
    r[PasswordRecord::Notes] = QStringLiteral("plain");
    p.Records.add(r.toLine());
    // Three cells start with '=', '@' or '-' (Description, UserCode and Password), while "plain"
    // in Notes does not.
    EXPECT_EQ(formulaCells(p), 3);

    // Without the second argument, the export leaves every cell as stored, so reading it back
    // gives the same line.
    const RecordImport raw = RecordImport::read(exportCsv(p), Today);
    ASSERT_EQ(raw.records.size(), 1);
    EXPECT_EQ(raw.records[0].toLine(), r.toLine()) << "what peers read back";

    // With true, each formula-like cell gains a leading apostrophe when it is read back, and a
    // plain cell is left unchanged.
    const RecordImport shown = RecordImport::read(exportCsv(p, true), Today);
    ASSERT_EQ(shown.records.size(), 1);
    EXPECT_EQ(shown.records[0][PasswordRecord::Description],
              QStringLiteral("'=HYPERLINK(\"https://evil.example\")"));
    EXPECT_EQ(shown.records[0][PasswordRecord::UserCode], QStringLiteral("'@me"));
    EXPECT_EQ(shown.records[0][PasswordRecord::Password], QStringLiteral("'-pw+"));
    EXPECT_EQ(shown.records[0][PasswordRecord::Notes], QStringLiteral("plain"));
}
