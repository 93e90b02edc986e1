#include "download/job.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "download/download_state.h"
#include "net/store_state.h"
#include "platform/platform.h"
#include "download/engine.h"
#include "base/file_name.h"
#include "base/text.h"

namespace orvane {

namespace {
constexpr std::size_t kMaxText = 255;
}

int StartDownload(const std::string& folder, const std::string& url, const std::string& fileName,
                  std::uint64_t expectedSize, const PartIdentity& part) {
    DownloadState& job = downloads().job;
    if (job.running.load()) return kDownloadAlreadyRunning;
    // The previous worker may still be closing a cancelled transfer.
    if (job.worker.joinable()) job.worker.join();

    if (!store().storeReady || url.size() < 4 || folder.size() < 4 || fileName.size() < 4) {
        job.running = false;
        return kDownloadRefused;
    }
    std::string path = folder;
    if (path.back() != '\\') path += '\\';
    path += fileName;
    if (url.size() > kMaxText || path.size() > kMaxText || !isSafeFileName(fileName)) return kDownloadRefused;
    Files* files = platform().files;
    if (!files) return kDownloadRefused;

    job.jobUrl = url;
    job.jobPath = path;
    // A file that is in use (an installer that runs) could not be replaced
    // when the new one is complete: said now rather than after the transfer.
    // Opening it for writing changes nothing in it.
    if (files->exists(path)) {
        std::unique_ptr<OutFile> probe = files->openForAppend(path);
        if (!probe) return kDownloadCannotReplace;
        probe->close();
    }
    job.expectedSize = expectedSize;
    job.productId = part.productId;
    job.bytesOnDisk = 0;
    job.publish(kPendingText);

    // Set before the worker exists, so that it never sees a stale false.
    job.running = true;
    ++job.threadsAlive;
    try {
        job.worker = std::thread(downloadWorker, url, partFilePath(path), part);
    } catch (...) {
        --job.threadsAlive;
        job.publish(kErrThread);
        job.running = false;
        return kDownloadRefused;
    }
    return kDownloadStarted;
}

bool GetDownloadProgress(char (&buffer)[kProgressBufferSize]) {
    DownloadState& job = downloads().job;
    std::lock_guard<std::mutex> lock(job.progressLock);
    std::size_t n = std::min(job.progressText.size(), kProgressBufferSize - 1);
    std::memcpy(buffer, job.progressText.data(), n);
    buffer[n] = '\0';
    return job.running.load();
}

int downloadWorker(std::string url, std::string path, PartIdentity part) {
    DownloadState& job = downloads().job;
    // The engine works on the worker's own copies of the URL, path and identity.
    RunDownload(job, url, path, part);
    --job.threadsAlive;  // the last step: nothing of the program is touched after it
    return 1;
}

bool downloadThreadsFinished() { return downloads().job.threadsAlive.load() == 0; }

void waitForDownloadThreads() {
    while (!downloadThreadsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace orvane
