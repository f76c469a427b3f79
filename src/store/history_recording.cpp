/*
 * Writes a save's history batch into a temporary from the protocol while the save goes on. The
 * commit calls the lander's function, which waits for the batch and lands it. finish then drops
 * the batch unless both it and the commit succeeded.
 */
#include "history_recording.h"

#include "store/history_keeper.h"
#include "store/save_protocol.h"

#include <system_error>

namespace tavrino {

HistoryRecording::HistoryRecording(HistoryKeeper& keeper, SaveProtocol& protocol,
                                   std::function<int(const QString& aside)> record)
    : m_keeper(keeper), m_protocol(protocol), m_aside(protocol.beginTemporary()) {
    auto run = [record = std::move(record), aside = m_aside] { return record(aside); };
    try {
        m_recording = std::async(std::launch::async, run);
    } catch (const std::system_error&) {
        // Without a thread, the record runs inside the later get(), which is still before the
        // batch lands.
        m_recording = std::async(std::launch::deferred, run); // no thread to be had
    }
}

std::function<int()> HistoryRecording::lander() {
    return [this] {
        m_error = m_recording.get();
        if (!m_error) m_error = m_keeper.land(m_protocol, m_aside);
        return m_error;
    };
}

int HistoryRecording::finish(int commitError) {
    // The commit may have failed before it asked for the batch.
    const bool neverAsked = m_recording.valid();
    if (neverAsked) m_recording.get();
    if (neverAsked || m_error || commitError)
        m_keeper.notLanded(m_protocol, m_aside);
    else
        m_keeper.saved();
    return m_error;
}

} // namespace tavrino
