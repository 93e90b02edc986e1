// The download engine: fetches one file from a download mirror into one local
// file over plain HTTP and reports percent, total, speed and time left through
// the job's progress text. Runs on the download worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

struct DownloadState;
struct PartIdentity;

// Failure texts: each is a whole progress text of one field.
inline constexpr const char* kErrOpenLocal = "Error: Could not open local file";
inline constexpr const char* kErrSetup = "Error: Could not setup Internet connection";
inline constexpr const char* kErrHostName = " Error: Could not connect to host name";  // after the error code
inline constexpr const char* kErrHostUrl = "Error: Could not connect to host URL";
inline constexpr const char* kErrLength =
    "Error: Invalid content length received from host or there is no data to download";
inline constexpr const char* kErrNoData =
    "Error: No data has been received due to a connection error or an expired or invalid link";
inline constexpr const char* kErrUnspecified = "Error: There was an unspecified error";
// Faults of the mirror that would otherwise leave a wrong file behind.
inline constexpr const char* kErrHttpStatus = "Error: The host refused the download with HTTP status ";  // + code
inline constexpr const char* kErrBadRange = "Error: Invalid content range received from host";
inline constexpr const char* kErrShort = "Error: The connection ended before the whole file was received";
inline constexpr const char* kErrTooLong = "Error: The host sent more data than the file length";
inline constexpr const char* kErrWrite = "Error: Could not write to local file";
// The store said how long the file is, and the host serves another length.
inline constexpr const char* kErrWrongSize = "Error: The host's file is not the size the store gave for it";

// Two threads carry a run. A reader thread opens the reply and reads it
// block by block; a read blocks until its whole block has arrived (WinINet in
// synchronous mode), and nothing can interrupt it. The worker writes each block
// to the file and publishes the progress line, and does not wait for the link:
// it looks at the reader at least every kTickMs, so that the line is rebuilt
// (the speed falls while nothing arrives), a cancel ends the run within one
// tick, and a link that delivers nothing for kStallLimitMs ends it as a broken
// connection. A reader still held by the link when the run ends is left
// behind; it owns what it uses and ends when its call returns.
inline constexpr std::uint64_t kTickMs = 100;
inline constexpr std::uint64_t kStallLimitMs = 30000;

// Reads are paced so that the bytes on disk keep moving on a slow link too:
// the block doubles after a turn of the reader that took at most half of
// kTargetTurnMs, up to kMaxReadBlock (a fast link moves large blocks), and
// shrinks to what the link delivers in kTargetTurnMs after a turn that took
// more than twice that. What is already available is read even when it is
// more than the paced size. A link that slows down abruptly while the blocks
// are large delivers that one block late (its bytes reach the disk when it is
// whole); the line, Cancel and the stall limit do not wait for it.
inline constexpr std::size_t kMaxReadBlock = 1u << 20;
// The reader reads into this many buffers in turn while the worker writes the
// blocks read before. A write can stall for a while (the system writing its
// cache out to the disk under a large file); with two buffers the reads then
// stopped too, and the mirror with them. With eight, up to 8 MiB go on
// arriving meanwhile (measured under Wine on a 300 MB file: about 6 to 25 %
// faster than two, in the median of alternated runs).
inline constexpr int kReadBuffers = 8;
inline constexpr std::uint64_t kTargetTurnMs = 100;
// The block for the next read after a turn that moved lastBlock bytes in turnMs.
std::size_t nextReadBlock(std::size_t lastBlock, std::uint64_t turnMs);

// A local file that already holds bytes is continued: the host is asked from
// kResumeOverlap bytes before its end (or from its start when it is shorter),
// and those bytes, sent again, must equal the ones on disk. When they differ,
// when the host's validators show another file than the one the part was
// begun from, or when the host cannot serve the range (416, a file shorter
// than the part), the local file is emptied and the whole file asked for
// once more; a host that ignores the range (200, the whole file) rewrites it
// from its start with that reply.
inline constexpr std::uint64_t kResumeOverlap = 64 * 1024;

// Runs one transfer of url into the file at path (both at most 255
// characters) through platform().ranges, .files and .clock. The job's
// expected size, when not 0, is the file's size as the store gave it: the
// length to use when the host sends none, and the only total accepted.
// part holds the validators kept with a local file being continued; when a
// run begins the file from its start with a reply that gives the file's
// length, and part names a file (a file name), the note beside the file
// (partNotePath) is written from part and the reply's validators before the
// first byte. Leaves the outcome in the job's
// progress text and the local file; the running flag is false on return,
// cleared together with the final text and under the same lock, so a cancel
// that comes before the final text always makes it "Canceled".
void RunDownload(DownloadState& job, const std::string& url, const std::string& path, const PartIdentity& part);
void RunDownload(DownloadState& job, const std::string& url, const std::string& path);

// The text pieces of a progress line, for the engine and its tests.
// Percent of onDisk in total with eight decimals and the given separator.
std::string formatPercent(std::uint64_t onDisk, std::uint64_t total, char separator);
// "512.00 Bytes/sec", "1.50 KB/sec", "2.00 MB/sec".
std::string formatSpeed(double bytesPerSecond);
// "1 Hrs 2 Min 5 Sec", "1 Min 0 Sec", "59 Sec".
std::string formatTimeLeft(std::uint64_t seconds);

}  // namespace orvane
