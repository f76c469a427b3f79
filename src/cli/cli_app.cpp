/*
 * Turns the command-line words into a call to one of the cli:: command functions and returns that
 * call's exit code. The arguments go through QCommandLineParser into positional words, a hash of
 * valued options and a set of flags. --version and --help are answered before anything is checked.
 * Otherwise the command's word count and options are checked against the tables below, and any
 * mismatch ends with exit code 2 before settings or profiles are touched. Only then is a Context
 * built, and a cli::Failure thrown by a command becomes a message on err and its exit code.
 */
#include "cli_app.h"

#include "cli/cli_context.h"
#include "cli/copy_commands.h"
#include "cli/history_commands.h"
#include "cli/profile_commands.h"
#include "cli/record_commands.h"

#include <QCommandLineParser>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace tavrino {
namespace {

using cli::Context;
using cli::Failure;

// Printed for --help when the command word is empty or has no entry in CommandHelps, unknown
// commands included.
const char* const Usage =
    "Usage: tavrino-cli COMMAND [ARGS] [--database DIR] | --version | --help\n"
    "\n"
    "Commands:\n"
    "  list                     the profiles of the database folder, one a line\n"
    "  create NAME [--sealed]   a new profile with the default settings (password QUILT)\n"
    "  dump NAME                the whole profile as JSON, after its login\n"
    "  export NAME --csv        the records as CSV, after the profile's login\n"
    "  import NAME FILE.csv     append the records of a CSV file, after the login\n"
    "  init                     create missing settings, the database folder and a first profile\n"
    "  merge NAME FILE          add what another copy of the profile has, after the login\n"
    "  fix-access               give every profile the rights of the database folder\n"
    "  seal NAME                make NAME.dat a sealed profile, after its login\n"
    "  unseal NAME              make a sealed profile NAME.dat again, after its login\n"
    "  search NAME WORDS...     the records with every word (not in passwords)\n"
    "  show NAME DESCRIPTION    one record's fields; --password: its password alone\n"
    "  add NAME DESCRIPTION USERCODE  a new record; its password from standard input\n"
    "  edit NAME DESCRIPTION    change a record's fields (options as for add)\n"
    "  rm NAME DESCRIPTION      remove a record (it goes to the recycle bin)\n"
    "  history NAME DESCRIPTION a record's earlier versions, newest first\n"
    "  deleted NAME             the recycle bin: records deleted lately\n"
    "  restore NAME DESCRIPTION a deleted record, or an earlier version, back\n"
    "  generate                 a random password (--length N, or --words N)\n"
    "  passwd NAME              change the profile's password\n"
    "\n"
    "The database folder is the \"Database\" setting unless --database is given.\n"
    "Credentials are read from standard input, one a line: the user ID when the\n"
    "profile's login mode asks for it, the password, then the PIN when asked.\n"
    "Run 'tavrino-cli COMMAND --help' for one command.\n";

// One command's name and its --help text; both are static string literals held as plain pointers.
struct CommandHelp {
    const char* name;
    const char* text;
};

// Besides giving each command's --help text, this table is the list of known commands: a command
// word counts as known only when it matches one of these names exactly, letter case included.
const CommandHelp CommandHelps[] = {
    {"list", "Usage: tavrino-cli list [--database DIR]\nPrints the profile names of the database "
             "folder, one a line; then the conflict\ncopies sync tools left, and what is named "
             "like a profile but is no regular\nfile (a link, a folder), each marked.\n"},
    {"create", "Usage: tavrino-cli create NAME [--sealed] [--database DIR]\nCreates NAME.dat with "
               "the defaults of a new profile:\nlogin mode 1, password QUILT, one secret question.\n"
               "With --sealed, NAME.sealed instead: useless without its login, and not seen\n"
               "by the Windows version of Tavrino.\n"},
    {"dump", "Usage: tavrino-cli dump NAME [--database DIR]\nAfter the profile's login "
             "(credentials on standard input, one a line),\nprints settings, categories, "
             "questions, records and change stamp as JSON.\n"},
    {"seal", "Usage: tavrino-cli seal NAME [--database DIR]\nAfter the profile's login, writes it "
             "as NAME.sealed, useless without the login,\nand removes NAME.dat. The Windows version "
             "of Tavrino does not see a sealed profile.\n"},
    {"unseal", "Usage: tavrino-cli unseal NAME [--database DIR]\nAfter the login, writes the "
               "sealed profile NAME as NAME.dat again\n(readable by the Windows version, and by "
               "whoever holds the file).\n"},
    {"export",
     "Usage: tavrino-cli export NAME --csv [--spreadsheet] [--database DIR]\nAfter the profile's "
     "login, prints the records as CSV (RFC 4180) with a\nheader row of the eight field names, "
     "exactly as password managers read them\nback. --spreadsheet: a cell that begins with =, +, "
     "-, @, a tab or a carriage\nreturn gets a ' in front, so that a spreadsheet shows it instead "
     "of running it.\n"},
    {"import",
     "Usage: tavrino-cli import NAME FILE.csv [--database DIR]\nAfter the profile's login, appends "
     "the records of FILE.csv (header row of\nthe eight field names) and saves the profile once. "
     "Categories the records\nname that the profile lacks are added.\n"},
    {"init",
     "Usage: tavrino-cli init [--database DIR]\nCreates the settings Database, Timer and Startup "
     "where missing, the\ndatabase folder, and a profile \"Default\" when the folder has none.\n"
     "With --database, DIR becomes the database folder (the setting is changed\nwhen it named "
     "another one, and init says so).\n"},
    {"merge",
     "Usage: tavrino-cli merge NAME FILE [--keep] [--database DIR]\nAfter the profile's login, "
     "merges FILE, another copy of the profile (a backup,\na copy from another folder, a sync "
     "tool's conflict copy), into NAME and saves\nit. Against the newest version of NAME this "
     "workstation kept that is older\nthan both, the merge is three-way: what either side "
     "added, changed or deleted\nstays so; a record both changed differently is kept in both "
     "versions. With no\nsuch version, only what FILE has and NAME lacks is added, each record "
     "named.\nA sync tool's conflict copy of NAME in the database folder is removed once\ntaken "
     "in (--keep keeps it); other files stay. Every save takes in such copies\nby itself.\n"},
    {"fix-access",
     "Usage: tavrino-cli fix-access [--database DIR]\nGives every profile (and the error log) in "
     "the database folder the rights a\nnew one gets there: read and write for the owner, and "
     "for the folder's group\nwhen the folder is group-writable; never for others. Run it after "
     "sharing\nthe folder with a group (chgrp TEAM DIR && chmod 2770 DIR).\n"},
    {"search", "Usage: tavrino-cli search NAME WORDS... [--database DIR]\nAfter the login, prints "
               "the records in which every word turns up (description,\nuser code, web site, "
               "e-mail, notes or category; never the password), letter\ncase and accents aside: "
               "description, user code and web site, tab-separated.\n"},
    {"show", "Usage: tavrino-cli show NAME DESCRIPTION [--password | --totp] [--database DIR]\n"
             "After the login, prints the fields of the record with that description\n(letter case "
             "aside), the password left out; with --password, the password\nalone, for a pipe; with "
             "--totp, the one-time code its Notes' otpauth://\nline gives now. Several records of "
             "that description: each is shown.\n"},
    {"add", "Usage: tavrino-cli add NAME DESCRIPTION USERCODE [--category C] [--url U]\n"
            "       [--email E] [--notes N] [--expiry DATE] [--database DIR]\nAfter the login, "
            "reads the password from standard input (the next line)\nand adds the record. A "
            "category the profile lacks is added.\n"},
    {"edit", "Usage: tavrino-cli edit NAME DESCRIPTION [--user U] [--category C] [--url U]\n"
             "       [--email E] [--notes N] [--expiry DATE] [--password] [--database DIR]\n"
             "After the login, changes the given fields of the one record with that\ndescription; "
             "with --password, the new password is the next line of\nstandard input.\n"},
    {"rm", "Usage: tavrino-cli rm NAME DESCRIPTION [--database DIR]\nAfter the login, removes the "
           "one record with that description.\n"},
    {"generate", "Usage: tavrino-cli generate [--length N | --words N]\nPrints a random password: "
                 "N characters (4 to 64) of upper and lower case\nletters, digits and symbols "
                 "(20 without --length), or a passphrase of N words\n(3 to 12) from the system's "
                 "word list. Its strength in bits goes to\nstandard error.\n"},
    {"history", "Usage: tavrino-cli history NAME DESCRIPTION [--password] [--database DIR]\n"
                "After the login, prints the earlier versions of the record with that\n"
                "description, newest first, one a line: its number, when it was replaced,\n"
                "by whom (user@host), and its fields, tab-separated; the password only\n"
                "with --password.\n"},
    {"deleted", "Usage: tavrino-cli deleted NAME [--database DIR]\nAfter the login, prints the "
                "records deleted lately (kept 90 days), newest\nfirst: when, by whom, and the "
                "fields but the password.\n"},
    {"restore", "Usage: tavrino-cli restore NAME DESCRIPTION [--version N] [--database DIR]\n"
                "After the login, brings the record with that description back as it\nwas: a "
                "deleted one from the recycle bin, or an existing one's earlier\nversion N as "
                "history numbers them (1, the newest, without --version).\nSaved as any change "
                "is; the version it replaces goes to the history.\n"},
    {"passwd", "Usage: tavrino-cli passwd NAME [--database DIR]\nAfter the login, reads the new "
               "password twice from standard input and\nsaves the profile with it.\n"},
};

} // namespace

// Returns 0 for --version and --help, 2 for a parse or argument error, and otherwise whatever the
// command returns or the code of the Failure it throws. arguments holds no program name; one is
// put in front before parsing.
int runCli(const QStringList& arguments, QTextStream& in, QTextStream& out, QTextStream& err,
           const QString& applicationFolder) {
    QStringList args;
    // restore's --version N names a record's version, not the program's.
    QStringList given = arguments;
    // This must happen before parsing, or --version would be taken as the program-wide flag and
    // would print the version. It applies only when restore is the very first word. replace(0, 9,
    // ...) swaps the nine characters of "--version", so "--version=3" becomes "--which=3" and
    // "--version 3" becomes "--which 3".
    if (given.value(0) == u"restore")
        for (QString& a : given)
            if (a == u"--version" || a.startsWith(QStringLiteral("--version=")))
                a.replace(0, 9, QStringLiteral("--which"));
    // Options with a value, as --name VALUE or --name=VALUE.
    static const QStringList valued{QStringLiteral("database"), QStringLiteral("length"),
                                    QStringLiteral("words"),    QStringLiteral("category"),
                                    QStringLiteral("url"),      QStringLiteral("email"),
                                    QStringLiteral("notes"),    QStringLiteral("expiry"),
                                    QStringLiteral("user"),     QStringLiteral("which")};
    static const QStringList flags{QStringLiteral("help"),     QStringLiteral("csv"),
                                   QStringLiteral("sealed"),   QStringLiteral("version"),
                                   QStringLiteral("password"), QStringLiteral("spreadsheet"),
                                   QStringLiteral("keep"),     QStringLiteral("totp")};
    // Every valued option is registered with a value name, so the parser accepts both --name VALUE
    // and --name=VALUE. Among the flags, only help also gets a short form, -h.
    QCommandLineParser parser;
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString& name : flags)
        parser.addOption(name == u"help" ? QCommandLineOption(QStringList{QStringLiteral("h"), name})
                                         : QCommandLineOption(name));
    // parse() treats the first element as the program name, so one is put in front. An unknown
    // option, or a valued option with no value, fails here with exit code 2.
    if (!parser.parse(QStringList{QStringLiteral("tavrino-cli")} + given)) {
        err << "tavrino-cli: " << parser.errorText() << " See tavrino-cli --help\n";
        return 2;
    }
    // Valued options go into options with their text, and flags into set. The later checks look
    // only at these two and at args.
    args = parser.positionalArguments();
    QHash<QString, QString> options;
    QSet<QString> set;
    for (const QString& name : valued)
        if (parser.isSet(name)) options.insert(name, parser.value(name));
    for (const QString& name : flags)
        if (parser.isSet(name)) set.insert(name);
    const QString database = options.value(QStringLiteral("database"));
    const bool csv = set.contains(QStringLiteral("csv"));
    const bool sealed = set.contains(QStringLiteral("sealed"));
    const QString command = args.value(0);
    // --version wins over everything else, even an unknown command or wrong arguments, so
    // "tavrino-cli list --version" prints the version. --help comes next and also skips
    // validation.
    if (set.contains(QStringLiteral("version"))) {
        out << "tavrino-cli " << TAVRINO_VERSION << "\n";
        return 0;
    }
    if (set.contains(QStringLiteral("help"))) {
        for (const CommandHelp& h : CommandHelps)
            if (command == QLatin1String(h.name)) {
                out << h.text;
                return 0;
            }
        out << Usage;
        return 0;
    }
    // How many words each command takes (search: at least that many).
    static const QHash<QString, int> needs{
        {QStringLiteral("import"), 3}, {QStringLiteral("merge"), 3},  {QStringLiteral("list"), 1},
        {QStringLiteral("init"), 1},   {QStringLiteral("fix-access"), 1}, {QStringLiteral("generate"), 1},
        {QStringLiteral("add"), 4},    {QStringLiteral("show"), 3},   {QStringLiteral("edit"), 3},
        {QStringLiteral("rm"), 3},     {QStringLiteral("search"), 3},
        {QStringLiteral("history"), 3}, {QStringLiteral("restore"), 3}};
    // The counts include the command word itself. A command missing from needs takes 2, its name
    // and NAME: that is dump, create, seal, unseal, export, deleted and passwd. For example, "show
    // Work Bank" is 3 words and passes; "show Work" fails.
    const int needed = needs.value(command, 2);
    // known is true only for a command listed in CommandHelps, so a name in needs or takes alone
    // does not make a command known.
    const bool known =
        std::any_of(std::begin(CommandHelps), std::end(CommandHelps),
                    [&](const CommandHelp& h) { return command == QLatin1String(h.name); });
    // Which command takes which option beyond --database.
    static const QHash<QString, QStringList> takes{
        {QStringLiteral("export"), {QStringLiteral("csv"), QStringLiteral("spreadsheet")}},
        {QStringLiteral("create"), {QStringLiteral("sealed")}},
        {QStringLiteral("merge"), {QStringLiteral("keep")}},
        {QStringLiteral("generate"), {QStringLiteral("length"), QStringLiteral("words")}},
        {QStringLiteral("show"), {QStringLiteral("password"), QStringLiteral("totp")}},
        {QStringLiteral("history"), {QStringLiteral("password")}},
        {QStringLiteral("restore"), {QStringLiteral("which")}},
        {QStringLiteral("add"),
         {QStringLiteral("category"), QStringLiteral("url"), QStringLiteral("email"),
          QStringLiteral("notes"), QStringLiteral("expiry")}},
        {QStringLiteral("edit"),
         {QStringLiteral("user"), QStringLiteral("category"), QStringLiteral("url"),
          QStringLiteral("email"), QStringLiteral("notes"), QStringLiteral("expiry"),
          QStringLiteral("password")}}};
    // help and version have already returned, so used holds only options that must fit the
    // command. database is dropped because every command takes it. A command missing from takes
    // (list, dump, rm, ...) gets an empty list and so accepts no option but --database. For
    // example, "rm P D --password" fails, while "show P D --password" passes.
    QStringList used = options.keys() + QStringList(set.cbegin(), set.cend());
    used.removeAll(QStringLiteral("database"));
    const bool optionsFit = std::all_of(used.cbegin(), used.cend(), [&](const QString& o) {
        return takes.value(command).contains(o);
    });
    // search needs at least 3 words (command, NAME and one search word) and may have more. Every
    // other command needs exactly its count.
    const bool countFits = command == u"search" ? args.size() >= needed : args.size() == needed;
    // Two more rules sit outside the tables: export needs --csv, which is its only output format,
    // and generate refuses --length and --words together.
    if (!known || !countFits || (command == u"export" && !csv) || !optionsFit ||
        (command == u"generate" && options.contains(QStringLiteral("length")) &&
         options.contains(QStringLiteral("words")))) {
        // The message depends on the case. A known command with the wrong arguments points to that
        // command's help, an empty command word says none was given, and anything else is named as
        // unknown.
        err << (known ? QStringLiteral(
                            "tavrino-cli: wrong arguments for %1; see tavrino-cli %1 --help\n")
                            .arg(command)
                : command.isEmpty()
                    ? QStringLiteral("tavrino-cli: no command given; see tavrino-cli --help\n")
                    : QStringLiteral("tavrino-cli: unknown command %1; see tavrino-cli --help\n")
                          .arg(command));
        return 2;
    }

    // The Context, and with it the settings, is created only once the arguments have passed all
    // checks.
    Context c(in, out, err, applicationFolder);
    // For every command except init, --database only overrides the folder for this run. init is
    // given the folder as its argument at the end instead, where, as its help says, the setting
    // itself may be changed.
    if (!database.isEmpty() && command != u"init") c.settings.overrideDatabaseFolder(database);
    try {
        if (command == u"list") return cli::listProfiles(c);
        if (command == u"create") return cli::createProfile(c, args[1], sealed);
        if (command == u"dump") return cli::dumpProfile(c, args[1]);
        if (command == u"seal" || command == u"unseal") return cli::convertProfile(c, args[1], command == u"seal");
        if (command == u"export")
            return cli::exportRecords(c, args[1], set.contains(QStringLiteral("spreadsheet")));
        if (command == u"import") return cli::importRecords(c, args[1], args[2]);
        if (command == u"merge")
            return cli::mergeCopy(c, args[1], args[2], set.contains(QStringLiteral("keep")));
        if (command == u"fix-access") return cli::fixAccess(c);
        // The search words are joined with single spaces, so "search P bank card" searches for
        // "bank card".
        if (command == u"search") return cli::searchRecords(c, args[1], args.mid(2).join(QLatin1Char(' ')));
        if (command == u"show")
            return cli::showRecord(c, args[1], args[2], set.contains(QStringLiteral("password")),
                              set.contains(QStringLiteral("totp")));
        // The whole options hash is passed on, so the command reads category, url, email, notes
        // and expiry from it itself; only these can be present, because of the check against
        // takes.
        if (command == u"add") return cli::addRecord(c, args[1], args[2], args[3], options);
        if (command == u"edit")
            return cli::editRecord(c, args[1], args[2], options, set.contains(QStringLiteral("password")));
        if (command == u"rm") return cli::removeRecord(c, args[1], args[2]);
        if (command == u"generate") return cli::generatePassword(c, options);
        if (command == u"passwd") return cli::changePassword(c, args[1]);
        if (command == u"history")
            return cli::showHistory(c, args[1], args[2], set.contains(QStringLiteral("password")));
        if (command == u"deleted") return cli::showDeleted(c, args[1]);
        if (command == u"restore") {
            bool ok = true;
            // Without --version (renamed --which above) the newest version, 1, is restored. A
            // value that is not a number clears ok and gives a Failure that names the option as
            // the user typed it.
            const int version = options.contains(QStringLiteral("which"))
                                    ? options.value(QStringLiteral("which")).toInt(&ok)
                                    : 1;
            // Thrown inside the try, so it is reported like any command's Failure, through the
            // catch below.
            if (!ok) throw Failure(QStringLiteral("--version takes a number"));
            return cli::restoreRecord(c, args[1], args[2], version);
        }
        // Every other known command has returned above, so only init reaches this line.
        return cli::initDatabase(c, database);
    } catch (const Failure& f) {
        err << "tavrino-cli: " << f.text << "\n";
        return f.code;
    }
}

} // namespace tavrino
