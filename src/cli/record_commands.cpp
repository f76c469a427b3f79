/*
 * Command-line commands on single records (search, show, add, edit and remove), plus a password
 * generator that needs no profile. The record commands open and log into the profile and find
 * records by description regardless of letter case. Those that change something edit the list in
 * memory and save through Context::save. applyOptions is where option values are checked and
 * written into a record, so adding and editing keep the same rules.
 */
#include "record_commands.h"

#include "cli/cli_context.h"
#include "crypto/password_generator.h"
#include "store/date_text.h"
#include "store/one_time_code.h"
#include "store/record_search.h"

#include <cmath>
#include <optional>

namespace tavrino::cli {

namespace {

// --category, --url, --email, --notes, --expiry (and --user) into the record.
void applyOptions(Context& c, PasswordRecord& r, const QHash<QString, QString>& options) {
    // Maps each option name to the field it fills. Every value passes through fieldValue, which
    // refuses a "|".
    const std::pair<const char*, PasswordRecord::Field> given[] = {
        {"user", PasswordRecord::UserCode}, {"category", PasswordRecord::Category},
        {"url", PasswordRecord::WebSite},   {"email", PasswordRecord::Email},
        {"notes", PasswordRecord::Notes},   {"expiry", PasswordRecord::ExpiryDate}};
    for (const auto& [option, field] : given) {
        const QString key = QString::fromLatin1(option);
        if (options.contains(key)) r[field] = fieldValue(options.value(key), key);
    }
    // The expiry is checked after the options are applied, so an invalid date already stored in a
    // record also fails an edit that does not touch it.
    QString& expiry = r[PasswordRecord::ExpiryDate];
    if (!expiry.isEmpty() && !parseDateText(expiry, QDate::currentDate()))
        throw Failure(QStringLiteral("the expiry date '%1' is not a date (day first: 31/12/2027, or "
                                     "a month: 12/27)")
                          .arg(expiry));
    // This is checked on the whole record, so editing a record with a blank user code fails unless
    // --user is given.
    if (r[PasswordRecord::UserCode].trimmed().isEmpty())
        throw Failure(QStringLiteral("a record needs a user code"));
    const QString& category = r[PasswordRecord::Category];
    if (!category.isEmpty() && !c.profile.Categories.contains(category))
        c.profile.Categories.add(Profile::categoryLine(category), category);
}

} // namespace

int searchRecords(Context& c, const QString& name, const QString& query) {
    c.open(name);
    c.login();
    RecordSearch search;
    search.index(c.profile.Records.lines());
    // hit.position is used as the 1-based index into Records, the same numbering item() takes.
    for (const SearchHit& hit : search.find(query, c.profile.Records.count() + 1)) {
        const PasswordRecord r = PasswordRecord::fromLine(c.profile.Records.item(hit.position));
        c.out << r[PasswordRecord::Description] << '\t' << r[PasswordRecord::UserCode] << '\t'
              << r[PasswordRecord::WebSite] << '\n';
    }
    return 0;
}

int showRecord(Context& c, const QString& name, const QString& description, bool password,
               bool totp) {
    c.open(name);
    c.login();
    const QList<qsizetype> found = recordsNamed(c.profile, description);
    if (found.isEmpty())
        throw Failure(QStringLiteral("profile '%1' has no record '%2'").arg(name, description));
    // Every match is shown, whereas edit and remove need exactly one. When both are asked for,
    // --totp wins over --password, and it fails at the first matching record with no otpauth line.
    for (qsizetype at : found) {
        const PasswordRecord r = PasswordRecord::fromLine(c.profile.Records.item(at));
        if (totp) {
            const std::optional<OneTimeCode> code = OneTimeCode::inNotes(r[PasswordRecord::Notes]);
            if (!code)
                throw Failure(QStringLiteral("record '%1' has no otpauth://totp/ line in its Notes")
                                  .arg(description));
            // The code is computed for the clock's current second since the epoch.
            c.out << code->codeAt(c.clock.now().toSecsSinceEpoch()) << '\n';
            continue;
        }
        if (password) {
            c.out << r[PasswordRecord::Password] << '\n';
            continue;
        }
        // A blank line separates records after the first. Fields print in their numbered order
        // without the password, and a value with line breaks continues on indented lines.
        if (at != found.first()) c.out << '\n';
        for (int f = 1; f <= PasswordRecord::FieldCount; ++f)
            if (f != PasswordRecord::Password)
                c.out << PasswordRecord::fieldNames()[f - 1] << ": "
                      << QString(r[static_cast<PasswordRecord::Field>(f)]).replace(QStringLiteral("\r\n"), QStringLiteral("\n    "))
                      << '\n';
    }
    return 0;
}

int addRecord(Context& c, const QString& name, const QString& description, const QString& user,
              const QHash<QString, QString>& options) {
    c.open(name);
    c.login();
    PasswordRecord r;
    r[PasswordRecord::Description] = fieldValue(description, QStringLiteral("description"));
    r[PasswordRecord::UserCode] = fieldValue(user, QStringLiteral("user code"));
    r[PasswordRecord::Password] =
        fieldValue(c.readLine(QStringLiteral("New record's password: ")), QStringLiteral("password"));
    applyOptions(c, r, options);
    c.profile.Records.add(r.toLine());
    c.save(name);
    c.out << QStringLiteral("added %1 to %2\n").arg(description, name);
    return 0;
}

int editRecord(Context& c, const QString& name, const QString& description,
               const QHash<QString, QString>& options, bool password) {
    c.open(name);
    c.login();
    const qsizetype at = oneRecordNamed(c.profile, name, description);
    PasswordRecord r = PasswordRecord::fromLine(c.profile.Records.item(at));
    if (password)
        r[PasswordRecord::Password] =
            fieldValue(c.readLine(QStringLiteral("New password: ")), QStringLiteral("password"));
    applyOptions(c, r, options);
    // The record is removed and reinserted at the same 1-based position, so it keeps its place in
    // the list.
    c.profile.Records.remove(at);
    c.profile.Records.insert(at, r.toLine());
    c.save(name);
    c.out << QStringLiteral("changed %1 in %2\n").arg(description, name);
    return 0;
}

int removeRecord(Context& c, const QString& name, const QString& description) {
    c.open(name);
    c.login();
    // oneRecordNamed throws when there is no match or more than one, so only a single record that
    // the description names alone is removed.
    c.profile.Records.remove(oneRecordNamed(c.profile, name, description));
    c.save(name);
    c.out << QStringLiteral("removed %1 from %2\n").arg(description, name);
    return 0;
}

int generatePassword(Context& c, const QHash<QString, QString>& options) {
    GeneratorOptions o;
    o.kind = GeneratorOptions::Kind::Characters;
    // Parses one option as an integer and throws unless it lies within low to high. A value that
    // is not a number, such as "abc", fails the same way because ok stays false.
    auto number = [&](const char* option, int low, int high) {
        bool ok = false;
        const int n = options.value(QString::fromLatin1(option)).toInt(&ok);
        if (!ok || n < low || n > high)
            throw Failure(QStringLiteral("--%1 must be a number from %2 to %3")
                              .arg(QLatin1String(option))
                              .arg(low)
                              .arg(high));
        return n;
    };
    if (options.contains(QStringLiteral("length")))
        o.length = number("length", GeneratorOptions::MinLength, GeneratorOptions::MaxLength);
    QStringList words;
    // --words switches the kind to passphrase and loads the word list. Without it, the generator
    // gets an empty list and makes a password of characters.
    if (options.contains(QStringLiteral("words"))) {
        o.kind = GeneratorOptions::Kind::Passphrase;
        o.words = number("words", GeneratorOptions::MinWords, GeneratorOptions::MaxWords);
        words = passphraseWords();
    }
    PasswordGenerator generator(c.clock, words);
    QString why;
    const QString made = generator.generate(o, &why);
    // An empty result means generate refused, and why holds the reason that is thrown.
    if (made.isEmpty()) throw Failure(why);
    c.out << made << '\n';
    // The strength goes to stderr, rounded down to whole bits, so stdout carries only the password
    // for a script to capture.
    c.err << QStringLiteral("strength: %1 bits\n").arg(std::floor(generator.strengthBits(o)));
    return 0;
}

} // namespace tavrino::cli
