// The one download job: started here, run by the engine on a worker thread,
// followed by the window through the progress text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "download/part_file.h"

namespace orvane {

inline constexpr const char* kPendingText = "0|0|0|0|Pending";
inline constexpr const char* kErrThread = "Error: Could not initialize download thread.";
inline constexpr std::size_t kProgressBufferSize = 100;

// Starts a download of url for the target folder + "\" (unless the folder ends
// with one) + fileName, into its part file, with expectedSize as the store's
// size of the file (0 when not known). A part file already there is
// continued (the engine checks that it is the file's beginning); one that
// must not be, the caller has removed (clearUnresumablePart). part names the
// file for the note the engine keeps beside a part file it begins (and the
// product in the diagnostic log), and holds the validators kept with the
// part being continued; without a product id no note is kept. Returns 1 when
// the worker runs; 0 when a download is already running (nothing changed);
// -1 when refused (store not ready, a text of 3 characters or fewer, a URL
// or path longer than 255 characters, a file name that is not a plain name)
// or when the worker cannot be created; -2 when an existing file at the
// target could not be replaced (in use). Waits for the previous worker
// before anything else.
enum StartDownloadResult : int {
    kDownloadStarted = 1,
    kDownloadAlreadyRunning = 0,
    kDownloadRefused = -1,
    kDownloadCannotReplace = -2,
};
int StartDownload(const std::string& folder, const std::string& url, const std::string& fileName,
                  std::uint64_t expectedSize, const PartIdentity& part = {});

// Copies the progress text (at most 99 characters and a terminating zero)
// into buffer and returns whether the download is running. Text and flag are
// read together, so the final text is never seen with the flag still set.
bool GetDownloadProgress(char (&buffer)[kProgressBufferSize]);

// The worker thread's procedure: runs the engine on its own copies of the
// URL, the part file's path (at most 255 characters each) and the part's
// identity. Returns 1.
int downloadWorker(std::string url, std::string path, PartIdentity part);

// Whether every download thread has finished: the worker, and any reader that
// a stalled link still holds. The program may return from its entry point
// (and free what those threads use) only then; otherwise it ends the process
// at once. A cleared running flag says nothing of this: a cancelled worker
// still runs until it has closed its file and published its final text.
bool downloadThreadsFinished();
// Waits until they have (the tests, before their fakes go away).
void waitForDownloadThreads();

}  // namespace orvane
