/*
 * Builds the process-wide AgentState from function-local statics, so each part exists on first
 * use, and puts every part back to its start. The download job is stopped and its threads are
 * waited for before any of its values is cleared.
 */
#include "app/agent_state.h"

#include "download/job.h"

namespace orvane {

WindowState& windowState() {
    static WindowState part;
    return part;
}

AgentState& state() {
    // The record holds references, not copies, so a part reassigned through its accessor, as the
    // reset does, is seen through state().
    static AgentState whole{windows(), store(), session(), catalog(), commerce(), downloads(), windowState(),
                             notifications()};
    return whole;
}

void resetAgentState() {
    DownloadsState& d = downloads();
    d.job.running = false;
    if (d.job.worker.joinable()) d.job.worker.join();
    // A reader that a held link kept behind still uses the ports.
    waitForDownloadThreads();
    d.job.jobUrl.clear();
    d.job.jobPath.clear();
    d.job.expectedSize = 0;
    d.job.bytesOnDisk = 0;
    d.job.product = {};
    d.job.publish("");
    d.downloadFolder.clear();
    d.downloadMode = 0;
    d.completedSeen = false;
    d.downloadedFilePath.clear();
    d.underway = false;
    d.cancelRequested = false;

    windows() = WindowHandles{};
    store() = StoreState{};
    session() = SessionState{};
    catalog() = CatalogState{};
    commerce() = CommerceState{};
    windowState() = WindowState{};
    notifications() = NotifyState{};
}

}  // namespace orvane
