#pragma once

#include <QString>

#include <functional>
#include <future>

namespace tavrino {

class HistoryKeeper;
class SaveProtocol;

// One save's batch of the history. On a network folder every file step
// costs round trips, so the batch is written on a thread of its own while
// the save writes its new profile file; it lands right before the profile
// does (the history on disk first), and is dropped when the profile did not
// land. Made after the save's lock is taken, finished before it is given back.
class HistoryRecording {
public:
    // record writes the batch (HistoryKeeper::record), a history written
    // anew going to the temporary it is given; it starts at once.
    HistoryRecording(HistoryKeeper& keeper, SaveProtocol& protocol,
                     std::function<int(const QString& aside)> record);
    HistoryRecording(const HistoryRecording&) = delete;
    HistoryRecording& operator=(const HistoryRecording&) = delete;

    // For SaveProtocol::commit: waits for the batch and lands it, right
    // before the profile lands; errno or 0 (then the profile lands).
    std::function<int()> lander();
    // After the commit, whose errno is commitError: a batch whose profile did
    // not land is dropped. The history's own errno (the profile did not land
    // because of it), or 0.
    int finish(int commitError);

private:
    HistoryKeeper& m_keeper;
    SaveProtocol& m_protocol;
    QString m_aside;
    std::future<int> m_recording;
    int m_error = 0;
};

} // namespace tavrino
