// The one download job, shared between the user-interface thread and the
// worker: the progress text under a lock, the running flag atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "catalog/selected.h"

namespace orvane {

struct DownloadState {
    std::string jobUrl;   // at most 255
    std::string jobPath;  // at most 255
    std::string productId;  // the product it fetches, for the diagnostic log; set before the worker starts
    std::uint64_t expectedSize = 0;
    std::atomic<bool> running{false};
    std::atomic<std::uint64_t> bytesOnDisk{0};
    std::thread worker;
    // Download threads that have not finished: the worker, and the reader
    // threads of runs (a reader may outlive its run while the link holds it).
    // Each counts itself out as its very last step.
    std::atomic<int> threadsAlive{0};
    // The product and file (files holds the chosen file name) that the running
    // download fetches, as chosen when it started: its record describes them
    // even if the window shows another product by the time it completes.
    // User-interface thread only.
    SelectedProduct product;

    DownloadState() = default;
    DownloadState(const DownloadState&) = delete;
    DownloadState& operator=(const DownloadState&) = delete;
    // The program may end while a worker runs, or before a finished one was
    // joined (that happens at the next start); neither is waited for, and a
    // joinable std::thread must not be destroyed (it would abort the process).
    ~DownloadState() {
        if (worker.joinable()) worker.detach();
    }

    mutable std::mutex progressLock;
    std::string progressText;  // replaced whole under progressLock

    void publish(const std::string& text) {
        std::lock_guard<std::mutex> lock(progressLock);
        progressText = text;
    }
    // The Cancel button: clears the running flag under the lock that the
    // engine holds while it decides and publishes its final text, so a cancel
    // is either seen by that decision or comes after the final text.
    void cancel() {
        std::lock_guard<std::mutex> lock(progressLock);
        running = false;
    }
    std::string progress() const {
        std::lock_guard<std::mutex> lock(progressLock);
        return progressText;
    }
};

// The downloads' part of the program's state: the job shared with the worker,
// and what the download flow keeps on the user-interface thread.
struct DownloadsState {
    DownloadState job;
    std::string downloadFolder;      // root of the product files
    int downloadMode = 0;            // 0 mirror 1, 1 the retry on mirror 2, 2 both failed
    bool completedSeen = false;      // a completed download was recorded; the next tick finishes it
    std::string downloadedFilePath;  // the chosen file's path, set by every status refresh
    std::string fileReply;           // the store's file-id reply of the running download; the retry reuses it
    bool jobMultiFile = false;       // the running download's product has several files
    // From a successful start until the flow has shown how the download
    // ended: Cancel stays usable and Download File does not, whatever the
    // panel shows meanwhile.
    bool underway = false;
    // The user pressed Cancel during this download: however the transfer
    // ends, it ends as cancelled (no retry, nothing kept).
    bool cancelRequested = false;
};

DownloadsState& downloads();

}  // namespace orvane
