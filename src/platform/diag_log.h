// The diagnostic log that support reads: one line per event (log_line.h
// decides what a line may hold), written by a thread of its own so that no
// window and no download ever waits for the disk. The file rolls over at
// about 1 MB and the three files before it are kept:
//   OrvanePurchase.log, OrvanePurchase.1.log (the one before), .2.log, .3.log
#pragma once

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/log_line.h"

namespace orvane {

class Files;
class OutFile;

inline constexpr std::uint64_t kLogRollBytes = 1u << 20;
inline constexpr int kLogKeptFiles = 3;

// The file of the log in folder: index 0 the current one, 1 to kLogKeptFiles
// the older ones, 1 the newest of them.
std::string logFilePath(const std::string& folder, int index);

// The folders to create, outermost first, for folder ("C:\a\b": "C:\a",
// "C:\a\b"), so that the log and the crash reports can make theirs.
std::vector<std::string> foldersDownTo(const std::string& folder);

class DiagLog {
public:
    struct Options {
        std::string folder;  // created, with the folders above it, when missing
        std::uint64_t rollBytes = kLogRollBytes;
        int keptFiles = kLogKeptFiles;
        // Milliseconds since 1970 UTC; the system clock when not given.
        std::int64_t (*utcMs)() = nullptr;
        // The calling thread's id; a small number per thread when not given.
        unsigned long (*threadId)() = nullptr;
    };

    // Starts the writer. files must outlive the log.
    DiagLog(Files& files, Options options);
    ~DiagLog();
    DiagLog(const DiagLog&) = delete;
    DiagLog& operator=(const DiagLog&) = delete;

    // Formats the event's line on the calling thread and hands it to the
    // writer; returns at once. After close, lines are dropped.
    void write(LogEvent event, std::initializer_list<LogField> fields);
    // Waits until every line written before the call is in the file, at most
    // timeoutMs; false when the time ran out.
    bool flush(std::uint32_t timeoutMs = 60000);
    // For a process about to end: the lines still queued and this one go to
    // the file on the calling thread, now, without waiting long for a writer
    // that may be stuck.
    void writeNow(LogEvent event, std::initializer_list<LogField> fields);
    // Writes what is queued and ends the writer.
    void close();

    const std::string& folder() const { return options_.folder; }

private:
    std::string line(LogEvent event, std::initializer_list<LogField> fields) const;
    void run();
    void open();
    void writeBatch(const std::string& batch);
    void rollOver();

    Files& files_;
    const Options options_;

    std::mutex queueLock_;
    std::condition_variable changed_;
    std::string pending_;
    std::uint64_t queued_ = 0;   // bytes handed in so far
    std::uint64_t written_ = 0;  // bytes of them the writer has finished with
    bool closing_ = false;
    int flushing_ = 0;  // flush calls waiting: the writer does not gather then

    std::mutex fileLock_;  // one writer of the files at a time; guards what follows
    bool folderMade_ = false;
    std::unique_ptr<OutFile> out_;  // the current file, kept open between writes
    std::thread writer_;
};

// Writes an event to the program's log (platform().log), when there is one.
void logEvent(LogEvent event, std::initializer_list<LogField> fields);

// The program's command line turns the log off with the word /nolog (or
// -nolog, in any case); crash reports are still written.
bool logTurnedOff(std::string_view commandLine);

}  // namespace orvane
