#pragma once

#include "crypto/text_cipher.h"
#include "shell/clock.h"
#include "shell/error_log.h"
#include "shell/message_service.h"
#include "shell/settings_store.h"
#include "store/copy_intake.h"
#include "store/history_keeper.h"
#include "store/profile_manager.h"
#include "store/profile_store.h"
#include "store/version_shelf.h"
#include "store/waiting.h"

#include <QTextStream>

#include <csignal>
#include <optional>

#include <termios.h>
#include <unistd.h>

namespace tavrino::cli {

// Messages become one line of text each; a question is answered No.
class CollectedMessages : public MessageService {
public:
    using MessageService::show;
    MsgAnswer show(const Message& message) override {
        QString text = message.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        texts << text.simplified();
        return message.buttons == MsgButtons::YesNo || message.buttons == MsgButtons::YesNoCancel
                   ? MsgAnswer::No
                   : MsgAnswer::Ok;
    }
    QStringList texts;
};

class Failure {
public:
    explicit Failure(QString message, int status = 1) : text(std::move(message)), code(status) {}
    QString text;
    int code;
};

// Pauses between save attempts: the program's 3000 ms unless TAVRINO_PAUSE_MS says otherwise.
class CliPause : public PauseService {
public:
    void pause(int milliseconds) override {
        bool ok = false;
        const int configured = qEnvironmentVariableIntValue("TAVRINO_PAUSE_MS", &ok);
        SleepingPause().pause(ok ? configured : milliseconds);
    }
};

// The terminal's echo is off while a secret is typed, and comes back
// however the prompt ends: an answer, Ctrl-C or a kill.
class QuietTerminal {
public:
    QuietTerminal() {
        if (tcgetattr(STDIN_FILENO, &s_saved) != 0) return;
        s_active = 1;
        struct sigaction restore {};
        restore.sa_handler = &QuietTerminal::onSignal;
        sigemptyset(&restore.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(Signals[i], &restore, &m_previous[i]);
        termios quiet = s_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    ~QuietTerminal() {
        if (!s_active) return;
        tcsetattr(STDIN_FILENO, TCSANOW, &s_saved);
        s_active = 0;
        for (int i = 0; i < 3; ++i)
            sigaction(Signals[i], &m_previous[i], nullptr);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    static constexpr int Signals[3] = {SIGINT, SIGTERM, SIGHUP};
    static void onSignal(int signal) {
        // Only what may run in a signal handler: put the echo back, then
        // end the way the signal would have.
        if (s_active) tcsetattr(STDIN_FILENO, TCSANOW, &s_saved);
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    static inline termios s_saved{};
    static inline volatile sig_atomic_t s_active = 0;
    struct sigaction m_previous[3]{};
};

inline ConflictChoice keepBoth(const MergeConflict&) {
    return ConflictChoice::KeepBoth;
}

struct Context {
    QTextStream& in;
    QTextStream& out;
    QTextStream& err;
    Clock clock;
    CliPause pause;
    CollectedMessages messages;
    ErrorLog log{&clock};
    TextCipher cipher{&log, &messages};
    SettingsStore settings;
    Profile profile;
    ProfileStore store{profile, log, cipher, clock};
    VersionShelf shelf;
    HistoryKeeper history{cipher, clock};
    ProfileManager manager{store, settings, messages};
    WaitingStore waiting{store, pause, messages};

    Context(QTextStream& i, QTextStream& o, QTextStream& e, const QString& appFolder)
        : in(i), out(o), err(e), settings(SettingsStore::defaultPath(), appFolder, &messages) {
        // A damaged file ends the read, never the tool.
        cipher.setEndingHandler([] {});
        store.setVersionShelf(&shelf);
        store.setHistoryKeeper(&history);
        // Nobody reads a log that could not be written: said at once.
        log.setFailureHandler([this](const QString& path, const QString& why) {
            err << QStringLiteral("tavrino-cli: could not write to the error log %1: %2\n").arg(path, why)
                << Qt::flush;
        });
        // For scripts and tests that can't wait two minutes for a save
        // that was cut off to count as abandoned.
        bool ok = false;
        const qint64 abandonedMs = qEnvironmentVariableIntValue("TAVRINO_ABANDONED_MS", &ok);
        if (ok && abandonedMs >= 0) store.saveWatch().setAbandonedAfterMs(abandonedMs);
    }

    void useFolder() { store.setDatabaseFolder(settings.GetDatabaseFolder()); }

    [[noreturn]] void failWithMessages(const QString& what) {
        throw Failure(
            messages.texts.isEmpty() ? what : what + QStringLiteral(": ") + messages.texts.first());
    }

    // Saves the open profile with every conflict copy a sync tool left of
    // it; another workstation's save meanwhile is merged with it. Both are
    // said on stderr. Nobody is asked: a record changed on both sides is
    // kept in both versions.
    void save(const QString& name, bool withCopies = true) {
        CopyIntake intake(store, keepBoth);
        const IntakeOutcome copies =
            withCopies ? intake.takeIn(manager.listingForCopies()) : IntakeOutcome();
        messages.texts.clear();
        const SaveOutcome outcome = waiting.save();
        if (outcome != SaveOutcome::Saved && outcome != SaveOutcome::Merged)
            failWithMessages(QStringLiteral("profile '%1' was not saved").arg(name));
        if (!copies.isEmpty()) {
            err << name << QStringLiteral(": ") << copies.summary() << "\n";
            for (const QString& stuck : intake.removeTaken())
                err << QStringLiteral("note: could not remove %1\n").arg(stuck);
            err << Qt::flush;
        }
        if (outcome == SaveOutcome::Merged) {
            err << QStringLiteral("%1: saved together with another workstation's save made "
                                  "meanwhile")
                       .arg(name);
            if (waiting.keptBoth() > 0)
                err << QStringLiteral("; %1 records changed on both sides are kept in both versions")
                           .arg(waiting.keptBoth());
            err << "\n" << Qt::flush;
        }
    }

    void open(const QString& name) {
        useFolder();
        if (!ProfileManager::isUsableName(name) || name.isEmpty())
            throw Failure(QStringLiteral("'%1' is not a profile name").arg(name));
        messages.texts.clear();
        const bool loaded = waiting.open(manager, name);
        if (!loaded || !messages.texts.isEmpty())
            failWithMessages(QStringLiteral("cannot read profile '%1'").arg(name));
    }

    QString readLine(const QString& prompt) {
        const bool tty = isatty(STDIN_FILENO);
        std::optional<QuietTerminal> quiet;
        if (tty) {
            // Echo off before the prompt: nothing typed at once is shown.
            quiet.emplace();
            err << prompt << Qt::flush;
        }
        QString line = in.readLine();
        if (tty) {
            quiet.reset();
            err << "\n" << Qt::flush;
        }
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        return line;
    }

    void login() {
        const int mode = profile.Security.LoginMode;
        const QString user = mode >= 2 ? readLine(QStringLiteral("User ID: ")) : QString();
        const QString password = readLine(QStringLiteral("Password: "));
        const QString pin = mode == 3 ? readLine(QStringLiteral("PIN: ")) : QString();
        // A sealed profile is read again at its login, as a save waits.
        bool loggedIn = false;
        messages.texts.clear();
        runWaiting(pause, [&](bool last) {
            return store.tryLogIn([&] { return store.logIn(user, password, pin); }, last, loggedIn);
        });
        waiting.showNotices();
        // What the read met (in use elsewhere, no memory) is no wrong login.
        if (!loggedIn && !messages.texts.isEmpty())
            failWithMessages(QStringLiteral("cannot log into profile '%1'").arg(profile.name()));
        if (!loggedIn)
            throw Failure(
                QStringLiteral("the details are incorrect for profile '%1'").arg(profile.name()));
    }
};

// The records whose description is that text, letter case aside (1-based).
inline QList<qsizetype> recordsNamed(const Profile& profile, const QString& description) {
    QList<qsizetype> found;
    for (qsizetype i = 1; i <= profile.Records.count(); ++i)
        if (PasswordRecord::fromLine(profile.Records.item(i))[PasswordRecord::Description].compare(
                description, Qt::CaseInsensitive) == 0)
            found << i;
    return found;
}

inline qsizetype oneRecordNamed(const Profile& profile, const QString& name, const QString& description) {
    const QList<qsizetype> found = recordsNamed(profile, description);
    if (found.isEmpty())
        throw Failure(QStringLiteral("profile '%1' has no record '%2'").arg(name, description));
    if (found.size() > 1)
        throw Failure(QStringLiteral("profile '%1' has %2 records '%3'; change them in the window")
                          .arg(name)
                          .arg(found.size())
                          .arg(description));
    return found.first();
}

// A field typed on the command line: "|" separates a profile line's fields.
inline QString fieldValue(const QString& value, const QString& what) {
    if (value.contains(QLatin1Char('|')))
        throw Failure(QStringLiteral("the %1 contains \"|\", which a profile can not store").arg(what));
    return value;
}

} // namespace tavrino::cli
