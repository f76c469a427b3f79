#pragma once

#include "store/folder_listing.h"
#include "store/profile_store.h"
#include "store/record_history.h"
#include "ui/common/detached_calls.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tavrino {

class MessageService;
class ProfileManager;

// Runs the store's opens and saves for the windows. While another
// workstation's save holds the profile, the attempts go on a timer apart in
// a small wait window that says what it waits for and offers Cancel: the
// program keeps answering, and nothing else can start a save meanwhile. The
// store's notices are shown once it has finished and given the lock back.
//
// Every attempt runs off the window's thread, on a copy of the profile that
// goes back into memory once the attempt is done: a call to a share that
// stopped answering leaves the window answering, and after a second the
// wait window offers Cancel. Cancelled while a call still hangs, memory stays
// as it was; the store is the hanging attempt's until the share answers,
// and nothing else reads or saves meanwhile (isStuck()).
//
// A window holds a Busy for as long as it brings memory and screen in line
// with a save's outcome; a lock that falls due meanwhile waits for idle().
class StoreRunner : public QObject {
    Q_OBJECT
public:
    StoreRunner(ProfileStore& store, ProfileManager& profiles, MessageService& messages,
                QObject* parent = nullptr);

    // Between attempts: ProfileStore::RetryPauseMs, shorter in tests.
    void setRetryPauseMs(int ms) { m_retryPauseMs = ms; }
    int retryPauseMs() const { return m_retryPauseMs; }
    // How long an attempt's calls may take before the wait window shows.
    static constexpr int SlowCallMs = 1000;
    void setSlowCallMs(int ms) { m_slowCallMs = ms; }
    // The window the wait window belongs to.
    void setWaitParent(QWidget* parent) { m_waitParent = parent; }
    // Asks what stays of a record both sides changed: the conflict dialog,
    // or a test's script.
    using ConflictQuestion = std::function<ConflictChoice(const MergeConflict&)>;
    void setConflictQuestion(ConflictQuestion question) { m_askConflict = std::move(question); }

    // Saves the profile; where another workstation changed the same record
    // meanwhile, the user chooses what stays, and it is saved again. When
    // nothing is saved, memory is as it was before.
    SaveOutcome save();
    // After a login: the change that met another workstation's new login.
    SaveOutcome savePendingChange();
    // After a login: takes in every conflict copy a sync tool left of the
    // open profile (CopyIntake), saves once if they brought anything, and
    // removes them. Every save takes them in as well.
    void takeInConflictCopies();
    // ProfileManager::ListProfiles, with the folder listed off the window's
    // thread. Nothing while an earlier call still hangs.
    QStringList listProfiles();
    bool open(const QString& name);
    // ProfileManager's CreateProfile and DeleteProfile, off the window's thread.
    bool createProfile(const QString& name, bool sealed);
    bool deleteProfile(const QString& name);
    bool convertTo(bool sealed);
    // The open profile's history, read off the window's thread; errno, or
    // 0 (none yet is an empty one). ECANCELED when the user stopped waiting.
    int readHistory(RecordHistory& history, HistoryRules& rules);
    // Whether the open profile's saves keep what they replace.
    bool keepsHistory() const;
    // How many versions of a record the history keeps, and how long: read
    // off the window's thread; nothing when there is no history or the user
    // stopped waiting. The next save writes rules set here.
    std::optional<HistoryRules> historyRules();
    void setHistoryRules(const HistoryRules& rules);
    // A login (login calls the store's logIn or logInByAnswers): waits like
    // a save while a sealed profile's read meets another workstation's save.
    // Nothing when the user stopped waiting.
    std::optional<bool> logIn(const std::function<bool()>& login);
    void showNotices();

    bool isBusy() const { return m_busy > 0; }
    // An attempt the user stopped waiting for still hangs on the folder.
    bool isStuck() const { return m_stuck != nullptr; }

    class Busy {
    public:
        explicit Busy(StoreRunner& runner);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        StoreRunner& m_runner;
    };

signals:
    // The wait window shows, with the attempt it waits for.
    void waiting(int attempt);
    // The wait window shows for a call the folder has not answered yet.
    void waitingForFolder();
    // No save is running, nor being taken in by a window any more.
    void idle();
    // A short line for the bottom of the window: a save merged with another
    // user's without any question.
    void note(const QString& text);

private:
    struct Attempt {
        StoreStep step = StoreStep::Finished;
        bool succeeded = false; // what an open or a login tells besides
    };
    // Runs on another thread: it may capture nothing of the window's.
    using Step = std::function<Attempt(bool lastAttempt)>;
    struct Call;
    // Nothing when the user stopped waiting.
    std::optional<Attempt> runAttempts(const Step& step);
    std::optional<Attempt> attemptOffThread(const Step& step, bool lastAttempt);
    // False when the user stopped waiting for it.
    bool runOffThread(std::function<void()> work);
    // A step of the profile manager's, run so; false when it failed or the
    // user stopped waiting.
    bool runManaged(std::function<bool(ProfileManager&)> step);
    void stuckCallEnded(const Call& call);
    // Said, and true, while an earlier attempt still hangs.
    bool refusedWhileStuck();
    SaveOutcome saveUntilDecided(bool merged);
    SaveOutcome saveWithCopies(bool onlyForCopies);

    ProfileStore& m_store;
    ProfileManager& m_profiles;
    MessageService& m_messages;
    QPointer<QWidget> m_waitParent;
    int m_retryPauseMs = ProfileStore::RetryPauseMs;
    int m_slowCallMs = SlowCallMs;
    int m_busy = 0;
    std::unique_ptr<Busy> m_stuck;
    ConflictQuestion m_askConflict;
    DetachedCalls m_calls;
};

} // namespace tavrino
