// The one download job: started here, run by the engine on a worker thread,
// followed by the window through the progress text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

inline constexpr const char* kPendingText = "0|0|0|0|Pending";
inline constexpr const char* kErrThread = "Error: Could not initialize download thread.";
inline constexpr std::size_t kProgressBufferSize = 100;

// A download is written to its part file beside the target (the target's
// path + this), and gets the target's name only when it is complete and its
// record written (placeDownloadedFile): a file under the product's own name is
// always a whole one, and a file it replaces stays as it was until then.
inline constexpr const char* kPartFileSuffix = ".tmp";
std::string partFilePath(const std::string& target);

// Starts a download of url for the target folder + "\" (unless the folder ends
// with one) + fileName, into its part file, with expectedSize as the store's
// size of the file (0 when not known); productId names the product in the
// diagnostic log. Returns 1 when the worker runs; 0 when
// a download is already running (nothing changed); -1 when refused (store not
// ready, a text of 3 characters or fewer, a URL or path longer than 255
// characters, a file name that is not a plain name) or when the worker cannot
// be created; -2 when an existing file at the target could not be replaced
// (in use) or a part file left there by an earlier start cannot be deleted.
// Waits for the previous worker before anything else.
enum StartDownloadResult : int {
    kDownloadStarted = 1,
    kDownloadAlreadyRunning = 0,
    kDownloadRefused = -1,
    kDownloadCannotReplace = -2,
};
int StartDownload(const std::string& folder, const std::string& url, const std::string& fileName,
                  std::uint64_t expectedSize, const std::string& productId = {});

// Copies the progress text (at most 99 characters and a terminating zero)
// into buffer and returns whether the download is running. Text and flag are
// read together, so the final text is never seen with the flag still set.
bool GetDownloadProgress(char (&buffer)[kProgressBufferSize]);

// The worker thread's procedure: runs the engine on its own copies of the
// URL and path (at most 255 characters each). Returns 1.
int downloadWorker(std::string url, std::string path);

// Whether every download thread has finished: the worker, and any reader that
// a stalled link still holds. The program may return from its entry point
// (and free what those threads use) only then; otherwise it ends the process
// at once. A cleared running flag says nothing of this: a cancelled worker
// still runs until it has closed its file and published its final text.
bool downloadThreadsFinished();
// Waits until they have (the tests, before their fakes go away).
void waitForDownloadThreads();

}  // namespace orvane
