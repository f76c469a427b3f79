/*
 * Runs the profile store's and the profile manager's work off the window's thread through
 * DetachedCalls, and waits for it: first in a local event loop that ignores user input, then
 * behind a wait dialog the user can close. The work runs on a copy of the shown profile, and the
 * copy is taken over only when the call returns in time. A call given up on leaves the runner
 * stuck: it holds a Busy and refuses new work until that call ends. runAttempts retries a step
 * from a timer while another workstation's save holds the profile. Saves go round through conflict
 * questions until nothing is left to choose.
 */
#include "store_runner.h"

#include "shell/message_service.h"
#include "store/history_keeper.h"
#include "store/copy_intake.h"
#include "store/folder_listing.h"
#include "store/format_conversion.h"
#include "store/profile_manager.h"
#include "ui/common/conflict_dialog.h"
#include "ui/common/conflict_report.h"
#include "ui/common/store_wait_dialog.h"

#include <QEventLoop>
#include <QTimer>

namespace tavrino {

StoreRunner::StoreRunner(ProfileStore& store, ProfileManager& profiles, MessageService& messages,
                         QObject* parent)
    : QObject(parent), m_store(store), m_profiles(profiles), m_messages(messages),
      m_askConflict([this](const MergeConflict& c) {
          // Each conflict question is parented to the current wait parent and told whether the
          // version not kept goes to history.
          return ConflictDialog::ask(c, m_waitParent, keepsHistory());
      }),
      m_calls(this) {}

// Busy counts nested operations; idle is emitted only when the outermost one ends.
StoreRunner::Busy::Busy(StoreRunner& runner) : m_runner(runner) {
    ++m_runner.m_busy;
}

StoreRunner::Busy::~Busy() {
    if (--m_runner.m_busy == 0) emit m_runner.idle();
}

// Set and read on the window's thread only, but for what the attempt
// returns: written by its thread before its end is handed over.
struct StoreRunner::Call {
    // The copy the off-thread work changes; shared, so it outlives runOffThread when the call is
    // given up on and still writes to it.
    std::shared_ptr<Profile> working;
    // The window's own profile, which stays untouched until the call ends in time.
    Profile* shown = nullptr;
    bool finished = false;
    bool abandoned = false;
    QEventLoop* loop = nullptr;
    QDialog* dialog = nullptr;
};

// The result lives in shared storage because a call that is given up on writes it after this
// returns.
std::optional<StoreRunner::Attempt> StoreRunner::attemptOffThread(const Step& step,
                                                                  bool lastAttempt) {
    auto result = std::make_shared<Attempt>();
    if (!runOffThread([result, step, lastAttempt] { *result = step(lastAttempt); }))
        return std::nullopt;
    return *result;
}

bool StoreRunner::runOffThread(std::function<void()> work) {
    auto call = std::make_shared<Call>();
    // The store is pointed at the copy before the work starts, so the work never touches the
    // profile the window shows.
    call->shown = &m_store.profile();
    call->working = std::make_shared<Profile>(*call->shown);
    m_store.useProfile(*call->working);
    m_calls.start(std::move(work),
                  [this, call] {
                      call->finished = true;
                      // runOffThread has already returned false; the store is handed back to the
                      // shown profile and the copy's changes are dropped.
                      if (call->abandoned) {
                          stuckCallEnded(*call);
                          return;
                      }
                      // Ends whichever wait is current: the dialog once the grace period has
                      // passed, else the quiet event loop.
                      if (call->dialog) call->dialog->accept();
                      if (call->loop) call->loop->quit();
                  });
    // A quick call is waited for without a window, and what the user types
    // meanwhile waits for it.
    QEventLoop loop;
    call->loop = &loop;
    // The timer is a child of the loop, so it dies with it; m_slowCallMs is the grace period
    // before a window appears.
    QTimer::singleShot(m_slowCallMs, &loop, &QEventLoop::quit);
    if (!call->finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    call->loop = nullptr;
    if (!call->finished) {
        // The dialog is closed by the call's end through accept; if the user closes it first, the
        // call stays unfinished.
        StoreWaitDialog dialog(m_waitParent);
        dialog.setFolderWait();
        call->dialog = &dialog;
        emit waitingForFolder();
        if (!call->finished) dialog.exec();
        call->dialog = nullptr;
    }
    if (!call->finished) {
        // The call can not be taken back: the store stays the attempt's,
        // and the window goes on with memory as it was.
        call->abandoned = true;
        // Holding a Busy in m_stuck keeps idle from being emitted until stuckCallEnded resets it.
        m_stuck = std::make_unique<Busy>(*this);
        return false;
    }
    *call->shown = *call->working;
    m_store.useProfile(*call->shown);
    return true;
}

void StoreRunner::stuckCallEnded(const Call& call) {
    m_store.useProfile(*call.shown);
    // Its notices were for a wait the user stopped: only the log keeps them.
    m_store.takeNotices();
    emit note(QStringLiteral("The shared folder answers again"));
    m_stuck.reset();
}

bool StoreRunner::refusedWhileStuck() {
    if (!isStuck()) return false;
    m_messages.show(QStringLiteral("The shared folder has not answered Tavrino's last request "
                                   "yet. Try again once it answers."),
                    QStringLiteral("Tavrino"), MsgIcon::Warning);
    return true;
}

// Gives nullopt when a call is given up on or the user closes the retry dialog, and otherwise the
// first attempt that reports Finished.
std::optional<StoreRunner::Attempt> StoreRunner::runAttempts(const Step& step) {
    std::optional<Attempt> result = attemptOffThread(step, false);
    if (!result || result->step == StoreStep::Finished) return result;
    // Another workstation's save holds the profile: the next attempts come
    // from a timer, so the window answers (and can be told to stop) meanwhile.
    result.reset();
    StoreWaitDialog dialog(m_waitParent);
    int attemptNumber = 2;
    dialog.setAttempt(attemptNumber, ProfileStore::Attempts);
    QTimer timer;
    timer.setInterval(m_retryPauseMs);
    connect(&timer, &QTimer::timeout, &dialog, [&] {
        // Stopped first: attemptOffThread runs an event loop of its own, during which the timer
        // would otherwise fire again. The last flag is set when attemptNumber reaches
        // ProfileStore::Attempts.
        timer.stop();
        const std::optional<Attempt> attempt =
            attemptOffThread(step, attemptNumber == ProfileStore::Attempts);
        if (!attempt) {
            dialog.reject();
        } else if (attempt->step == StoreStep::Finished) {
            result = attempt;
            dialog.accept();
        } else {
            dialog.setAttempt(++attemptNumber, ProfileStore::Attempts);
            timer.start();
        }
    });
    timer.start();
    emit waiting(attemptNumber);
    dialog.exec();
    return result;
}

// While stuck, the notices stay in the store, which still belongs to the hanging call.
void StoreRunner::showNotices() {
    if (isStuck()) return;
    for (const Message& m : m_store.takeNotices())
        m_messages.show(m);
}

SaveOutcome StoreRunner::save() {
    if (refusedWhileStuck()) return SaveOutcome::Failed;
    Busy busy(*this);
    return saveWithCopies(false);
}

SaveOutcome StoreRunner::savePendingChange() {
    if (refusedWhileStuck()) return SaveOutcome::Failed;
    Busy busy(*this);
    // Nothing pending: reported as Saved without a save.
    if (!m_store.takePendingChange()) return SaveOutcome::Saved;
    return saveUntilDecided(true);
}

// Answers the conflicts, saves with retries, and goes round again while the save reports
// NeedsChoice. Any later round counts as a merge.
SaveOutcome StoreRunner::saveUntilDecided(bool merged) {
    const ProfileStore::Snapshot before = m_store.snapshot();
    QList<MergeConflict> conflicts = m_store.takeConflicts();
    QList<ConflictReport::Answered> answers;
    SaveOutcome outcome = SaveOutcome::Saved;
    for (;;) {
        // Asked with no lock held: nobody waits while the user thinks.
        for (const MergeConflict& conflict : conflicts) {
            const ConflictChoice choice = m_askConflict(conflict);
            m_store.resolve(conflict, choice);
            answers.append({conflict, choice});
        }
        ProfileStore* store = &m_store;
        // nullopt means either a call given up on or a wait the user closed. When stuck, the store
        // still belongs to the call, so it is left alone; otherwise the save is cancelled.
        if (!runAttempts([store](bool last) { return Attempt{store->save(last)}; })) {
            if (isStuck()) return SaveOutcome::Cancelled;
            m_store.cancelSave();
        }
        showNotices();
        outcome = m_store.lastSaveOutcome();
        if (outcome != SaveOutcome::NeedsChoice) break;
        merged = true;
        conflicts = m_store.takeConflicts();
    }
    // Where changeKept holds for the outcome, the store goes back to its state before the answers
    // were applied.
    if (changeKept(outcome)) m_store.restore(before);
    // A plain save becomes Merged once a pending change was taken in or a further round was
    // needed.
    if (outcome == SaveOutcome::Saved && merged) outcome = SaveOutcome::Merged;
    if (outcome != SaveOutcome::Merged) return outcome;
    // What an answer dropped is said in a box; a merge that dropped
    // nothing only in the window's bottom line.
    if (!answers.isEmpty())
        m_messages.show(ConflictReport::outcome(answers, keepsHistory()), QStringLiteral("Tavrino"),
                        MsgIcon::Information);
    else
        emit note(QStringLiteral("Saved with others' changes"));
    return outcome;
}

void StoreRunner::takeInConflictCopies() {
    if (isStuck()) return;
    Busy busy(*this);
    saveWithCopies(true);
}

// Lists the folder and reads any copies off the window's thread, takes in what they bring here
// where conflicts can be asked, saves, and then removes the copies it took off the window's
// thread.
SaveOutcome StoreRunner::saveWithCopies(bool onlyForCopies) {
    // The folder listed and any copies read off the window's thread; what
    // they bring is merged here, where a conflict can be asked.
    auto intake = std::make_shared<CopyIntake>(m_store, m_askConflict);
    auto listing = std::make_shared<FolderListing>();
    if (!runOffThread([intake, listing, folder = m_store.databaseFolder()] {
            *listing = FolderListing::of(folder);
            intake->readCopies(*listing);
        }))
        return SaveOutcome::Cancelled;
    const ProfileStore::Snapshot before = m_store.snapshot();
    const IntakeOutcome taken = intake->takeIn(*listing);
    SaveOutcome outcome = SaveOutcome::Saved;
    // After a login nothing else is unsaved: copies that bring nothing new
    // only go.
    if (!onlyForCopies || taken.profileChanged || taken.historyTaken)
        outcome = saveUntilDecided(false);
    // Stuck: the store belongs to the hanging call, so there is no restore and no removal.
    if (isStuck()) return outcome;
    if (changeKept(outcome)) {
        m_store.restore(before);
        return outcome;
    }
    // Removed only once what they brought is on disk.
    QString line = taken.summary();
    // Copies are removed only after a save that succeeded, Saved or Merged.
    if (!taken.taken.isEmpty() &&
        (outcome == SaveOutcome::Saved || outcome == SaveOutcome::Merged)) {
        auto unremoved = std::make_shared<QStringList>();
        // If the removal call is given up on, the outcome stands and no note is emitted.
        if (!runOffThread([intake, unremoved] { *unremoved = intake->removeTaken(); }))
            return outcome;
        if (!unremoved->isEmpty())
            line += QStringLiteral("; could not remove %1")
                        .arg(unremoved->join(QStringLiteral("; ")));
    }
    if (!line.isEmpty()) emit note(line);
    return outcome;
}

QStringList StoreRunner::listProfiles() {
    if (refusedWhileStuck()) return {};
    Busy busy(*this);
    // The listing, and any profile found only as a cut-off save's ".bak"
    // settled there.
    auto names = std::make_shared<QStringList>();
    if (!runOffThread([names, profiles = &m_profiles] { *names = profiles->ListProfiles(); }))
        return {};
    return *names;
}

bool StoreRunner::runManaged(std::function<bool(ProfileManager&)> step) {
    if (refusedWhileStuck()) return false;
    Busy busy(*this);
    // Stays false when the call is given up on, because its value is never read then.
    auto done = std::make_shared<bool>(false);
    if (!runOffThread([done, profiles = &m_profiles, step = std::move(step)] {
            *done = step(*profiles);
        }))
        return false;
    return *done;
}

bool StoreRunner::createProfile(const QString& name, bool sealed) {
    return runManaged([name, sealed](ProfileManager& p) { return p.CreateProfile(name, sealed); });
}

bool StoreRunner::deleteProfile(const QString& name) {
    return runManaged([name](ProfileManager& p) { return p.DeleteProfile(name); });
}

bool StoreRunner::keepsHistory() const {
    return m_store.historyKeeper() != nullptr;
}

std::optional<HistoryRules> StoreRunner::historyRules() {
    HistoryKeeper* keeper = m_store.historyKeeper();
    if (!keeper || refusedWhileStuck()) return std::nullopt;
    Busy busy(*this);
    auto rules = std::make_shared<HistoryRules>();
    const QString path = m_store.profile().ProfilePath;
    if (!runOffThread([rules, keeper, path] { *rules = keeper->rules(path); })) return std::nullopt;
    return *rules;
}

void StoreRunner::setHistoryRules(const HistoryRules& rules) {
    if (HistoryKeeper* keeper = m_store.historyKeeper()) keeper->setRules(rules);
}

int StoreRunner::readHistory(RecordHistory& history, HistoryRules& rules) {
    HistoryKeeper* keeper = m_store.historyKeeper();
    // ENOTSUP without a history keeper, ECANCELED when stuck or given up on, else the keeper's own
    // error.
    if (!keeper) return ENOTSUP;
    if (refusedWhileStuck()) return ECANCELED;
    Busy busy(*this);
    struct Read {
        RecordHistory history;
        HistoryRules rules;
        int error = 0;
        // Runs whenever the last holder lets go: after the move below it wipes only the moved-from
        // history, and for a call given up on it wipes what was read.
        ~Read() { history.wipe(); } // read for nobody: a call the user stopped waiting for
    };
    auto read = std::make_shared<Read>();
    const QString path = m_store.profile().ProfilePath;
    if (!runOffThread([read, keeper, path] {
            read->error = keeper->read(path, read->history, read->rules);
        }))
        return ECANCELED;
    history = std::move(read->history);
    rules = read->rules;
    return read->error;
}

bool StoreRunner::open(const QString& name) {
    if (refusedWhileStuck()) return false;
    Busy busy(*this);
    ProfileManager* profiles = &m_profiles;
    const std::optional<Attempt> opened = runAttempts([profiles, name](bool last) {
        Attempt attempt;
        // tryOpenProfile reports success through attempt.succeeded; the returned step only tells
        // whether to retry.
        attempt.step = profiles->tryOpenProfile(name, last, attempt.succeeded);
        return attempt;
    });
    showNotices();
    return opened && opened->succeeded;
}

std::optional<bool> StoreRunner::logIn(const std::function<bool()>& login) {
    if (refusedWhileStuck()) return std::nullopt;
    Busy busy(*this);
    ProfileStore* store = &m_store;
    const std::optional<Attempt> loggedIn = runAttempts([store, login](bool last) {
        Attempt attempt;
        attempt.step = store->tryLogIn(login, last, attempt.succeeded);
        return attempt;
    });
    // nullopt for a call given up on or a wait the user closed; otherwise the login's own result.
    if (!loggedIn) return std::nullopt;
    return loggedIn->succeeded;
}

bool StoreRunner::convertTo(bool sealed) {
    if (refusedWhileStuck()) return false;
    Busy busy(*this);
    // Shared, because an attempt given up on may still use it after this returns.
    auto conversion = std::make_shared<FormatConversion>(m_store, sealed);
    if (!conversion->isPossible()) {
        if (!conversion->refusal().isEmpty())
            m_messages.show(conversion->refusal(), QStringLiteral("Tavrino"), MsgIcon::Warning);
        return false;
    }
    // A wait the user closed cancels the save; finish below still runs, and its result is what
    // this returns.
    if (!runAttempts([conversion](bool last) { return Attempt{conversion->attempt(last)}; })) {
        if (isStuck()) return false;
        m_store.cancelSave();
    }
    const bool converted = conversion->finish();
    showNotices();
    return converted;
}

} // namespace tavrino
