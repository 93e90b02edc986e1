#include "platform/diag_log.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/platform.h"

namespace orvane {

namespace {

// What may wait for the writer; beyond it (a disk that no longer takes
// anything) lines are dropped rather than held in memory.
constexpr std::size_t kMaxPendingBytes = 1u << 20;
// The writer gathers the lines of this long (or this many bytes) into one
// write, so that a start-up's lines cost the disk (and, under Wine, its
// server) one write rather than one each.
constexpr std::uint32_t kGatherMs = 200;
constexpr std::size_t kGatherBytes = 64u << 10;

std::int64_t systemUtcMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Takes the lock if it comes free within the time: a thread that ended inside
// it (the process is going down) would hold it for ever.
bool lockWithin(std::mutex& lock, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

unsigned long threadNumber() {
    static std::atomic<unsigned long> next{1};
    thread_local const unsigned long mine = next++;
    return mine;
}

}  // namespace

std::string logFilePath(const std::string& folder, int index) {
    return folder + (index == 0 ? std::string("\\OrvanePurchase.log")
                                : "\\OrvanePurchase." + std::to_string(index) + ".log");
}

std::vector<std::string> foldersDownTo(const std::string& folder) {
    std::vector<std::string> folders;
    // From the first folder after the drive on.
    for (std::size_t slash = folder.find('\\', 3); slash != std::string::npos; slash = folder.find('\\', slash + 1))
        folders.push_back(folder.substr(0, slash));
    folders.push_back(folder);
    return folders;
}

DiagLog::DiagLog(Files& files, Options options) : files_(files), options_(std::move(options)) {
    try {
        writer_ = std::thread([this] { run(); });
    } catch (...) {
        // Without its writer the log takes nothing: the program goes on without it.
        closing_ = true;
    }
}

DiagLog::~DiagLog() { close(); }

std::string DiagLog::line(LogEvent event, std::initializer_list<LogField> fields) const {
    const std::int64_t now = options_.utcMs ? options_.utcMs() : systemUtcMs();
    const unsigned long thread = options_.threadId ? options_.threadId() : threadNumber();
    return formatLogLine(event, {fields.begin(), fields.size()}, now, thread) + "\r\n";
}

void DiagLog::write(LogEvent event, std::initializer_list<LogField> fields) {
    std::string text;
    try {
        text = line(event, fields);
    } catch (...) {
        return;  // no memory for a line: the event goes unrecorded
    }
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        if (closing_ || pending_.size() + text.size() > kMaxPendingBytes) return;
        pending_ += text;
        queued_ += text.size();
    }
    changed_.notify_all();
}

bool DiagLog::flush(std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> hold(queueLock_);
    const std::uint64_t target = queued_;
    ++flushing_;
    changed_.notify_all();
    const bool done =
        changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return written_ >= target; });
    --flushing_;
    return done;
}

void DiagLog::writeNow(LogEvent event, std::initializer_list<LogField> fields) {
    std::string batch;
    if (lockWithin(queueLock_, 500)) {
        std::lock_guard<std::mutex> hold(queueLock_, std::adopt_lock);
        batch.swap(pending_);
        written_ += batch.size();
    }
    batch += line(event, fields);
    std::unique_lock<std::mutex> file;
    if (lockWithin(fileLock_, 1000)) file = std::unique_lock<std::mutex>(fileLock_, std::adopt_lock);
    writeBatch(batch);
}

void DiagLog::close() {
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        closing_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
    std::lock_guard<std::mutex> file(fileLock_);
    if (out_) out_->close();
    out_.reset();
}

void DiagLog::run() {
    for (;;) {
        std::string batch;
        {
            std::unique_lock<std::mutex> hold(queueLock_);
            changed_.wait(hold, [&] { return closing_ || !pending_.empty(); });
            // The lines of a moment (a start-up, a purchase) go out together.
            changed_.wait_for(hold, std::chrono::milliseconds(kGatherMs),
                              [&] { return closing_ || flushing_ > 0 || pending_.size() >= kGatherBytes; });
            if (pending_.empty()) return;
            batch.swap(pending_);
        }
        {
            std::lock_guard<std::mutex> file(fileLock_);
            try {
                writeBatch(batch);
            } catch (...) {
                // The lines are lost; the writer goes on with the next ones.
            }
        }
        {
            std::lock_guard<std::mutex> hold(queueLock_);
            written_ += batch.size();
        }
        changed_.notify_all();
    }
}

void DiagLog::open() {
    if (!folderMade_) {
        for (const std::string& each : foldersDownTo(options_.folder)) folderMade_ = files_.createFolder(each);
    }
    out_ = files_.openForAppend(logFilePath(options_.folder, 0));
}

void DiagLog::writeBatch(const std::string& batch) {
    if (!out_) open();
    bool rolled = false;
    std::size_t start = 0;
    while (out_ && start < batch.size()) {
        // The whole lines that still fit the file; a file that has none of
        // them rolls over first (a line longer than the limit gets a file
        // of its own, and a file that could not roll takes the lines).
        const std::uint64_t size = out_->length();
        const std::uint64_t room = size < options_.rollBytes ? options_.rollBytes - size : 0;
        std::size_t end = start;
        while (end < batch.size()) {
            std::size_t next = batch.find('\n', end);
            next = next == std::string::npos ? batch.size() : next + 1;
            if (next - start > room && (end > start || (size > 0 && !rolled))) break;
            end = next;
        }
        if (end == start) {
            rollOver();
            rolled = true;
            continue;
        }
        out_->write(batch.data() + start, end - start);
        rolled = false;
        start = end;
    }
}

void DiagLog::rollOver() {
    const std::string& folder = options_.folder;
    out_->close();
    out_.reset();
    files_.remove(logFilePath(folder, options_.keptFiles));
    for (int i = options_.keptFiles - 1; i >= 1; --i)
        if (files_.exists(logFilePath(folder, i))) files_.rename(logFilePath(folder, i), logFilePath(folder, i + 1));
    files_.rename(logFilePath(folder, 0), logFilePath(folder, 1));
    open();
}

void logEvent(LogEvent event, std::initializer_list<LogField> fields) {
    if (DiagLog* log = platform().log) log->write(event, fields);
}

bool logTurnedOff(std::string_view commandLine) {
    std::size_t start = 0;
    while (start < commandLine.size()) {
        std::size_t end = commandLine.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = commandLine.size();
        const std::string_view word = commandLine.substr(start, end - start);
        if (word.size() == 6 && (word[0] == '/' || word[0] == '-')) {
            std::string rest(word.substr(1));
            for (char& c : rest) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (rest == "nolog") return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace orvane
