#include "download/engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/diag_log.h"
#include "platform/platform.h"
#include "download/download_state.h"
#include "download/job.h"
#include "download/part_file.h"
#include "base/text.h"

namespace orvane {

namespace {

constexpr std::size_t kMaxText = 255;

// What the speed and time fields show while nothing of this run has arrived
// (only a cancel that comes before the first byte publishes such a line).
constexpr const char* kNoSpeed = "0.00 Bytes/sec";
constexpr const char* kNoTime = "N/A";

// Plain decimal digits, without sign or blanks, that fit 64 bits.
bool parseDecimal(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        unsigned digit = static_cast<unsigned>(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

std::string trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Content-Range: "bytes first-last/total", or "bytes */total" (the answer to
// a range that starts at or after the end).
struct ContentRange {
    bool positions = false;
    std::uint64_t first = 0, last = 0, total = 0;
    std::string totalText;  // as it stood in the header
};

bool parseContentRange(const std::string& header, ContentRange& range) {
    std::string text = trim(header);
    if (toLower(text.substr(0, 6)) != "bytes ") return false;
    text = trim(text.substr(6));
    std::size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    range.totalText = trim(text.substr(slash + 1));
    // The total is shown and read back as a decimal number, so only decimal
    // digits are taken ("*", an unknown total, cannot be downloaded).
    if (!parseDecimal(range.totalText, range.total)) return false;
    std::string span = trim(text.substr(0, slash));
    if (span == "*") return true;
    std::size_t dash = span.find('-');
    if (dash == std::string::npos) return false;
    if (!parseDecimal(trim(span.substr(0, dash)), range.first) ||
        !parseDecimal(trim(span.substr(dash + 1)), range.last))
        return false;
    range.positions = true;
    return true;
}

// The working values of one run and the progress line built from them.
struct Progress {
    char separator = '.';
    std::uint64_t onDisk = 0;   // bytes on disk
    std::uint64_t thisRun = 0;  // bytes this transfer wrote (what the speed is measured on)
    std::uint64_t total = 0;
    std::uint64_t rangeStart = 0;  // where this transfer's data began (the log's)
    std::string totalText;
    std::uint64_t start = 0;
    std::string fields;  // percent|total|speed|time of the last chunk

    void update(std::uint64_t now) {
        // Two readings in the same millisecond count as one millisecond apart,
        // so the first chunk already gets a finite speed and time left.
        std::uint64_t elapsed = now > start ? now - start : 0;
        if (elapsed == 0) elapsed = 1;
        double speed = static_cast<double>(thisRun) * 1000.0 / static_cast<double>(elapsed);
        std::uint64_t left = total > onDisk ? total - onDisk : 0;
        double seconds = speed > 0 ? static_cast<double>(left) / speed : 0.0;
        if (!(seconds < 1e12)) seconds = 1e12;
        fields = formatPercent(onDisk, total, separator) + "|" + totalText + "|" + formatSpeed(speed) + "|" +
                 formatTimeLeft(static_cast<std::uint64_t>(seconds) + 1);
    }

    std::string line(const char* status) const {
        if (!fields.empty()) return fields + "|" + status;
        return formatPercent(onDisk, total, separator) + "|" + (totalText.empty() ? std::string("0") : totalText) +
               "|" + kNoSpeed + "|" + kNoTime + "|" + status;
    }

};

// What a run's worker and its reader thread share; each holds it, so it
// lives as long as the longer of the two. The reader opens the reply and
// reads it into kReadBuffers buffers in turn, so that the next blocks come in
// while the worker writes the last one; the worker takes the blocks in order
// and hands each buffer back when it is written.
struct ReaderLink {
    std::mutex lock;
    std::condition_variable changed;
    DownloadState* job = nullptr;  // its running flag; threadsAlive counts the reader
    RangeSource* ranges = nullptr;
    Clock* clock = nullptr;
    std::string url;
    std::uint64_t offset = 0;

    struct Block {
        int buffer = 0;
        long size = 0;           // bytes; 0 the end of the data, -1 a failed read
        std::uint64_t time = 0;  // when it arrived
    };
    // Left uninitialised: each byte is read into before it is used.
    std::unique_ptr<char[]> buffers[kReadBuffers];
    bool filled[kReadBuffers] = {};  // holds a block the worker has not handed back

    // Written by the reader.
    bool busy = false;  // inside open() or read(), which the link may hold
    bool opened = false;
    int openResult = 3;
    unsigned long openError = 0;
    std::unique_ptr<RangeReply> reply;  // the worker reads its headers before go, the reader the rest
    std::deque<Block> blocks;           // read, in order, for the worker
    bool failed = false;                // an unexpected failure (a block of -1 comes with it)
    bool exited = false;

    // Written by the worker.
    bool go = false;           // the headers are good: read
    std::uint64_t toRead = 0;  // bytes to read in all
    bool stop = false;         // the run is over: read no more
};

void readerMain(std::shared_ptr<ReaderLink> link) {
    std::unique_ptr<RangeReply> reply;
    try {
        bool open = false;
        {
            std::lock_guard<std::mutex> lock(link->lock);
            open = !link->stop;
            link->busy = open;
        }
        int result = 3;
        unsigned long error = 0;
        if (open) {
            try {
                result = link->ranges->open(link->url, link->offset, reply, error);
            } catch (...) {
                result = 3;
            }
        }
        std::unique_lock<std::mutex> lock(link->lock);
        link->busy = false;
        link->opened = true;
        link->openResult = result;
        link->openError = error;
        link->reply = std::move(reply);
        link->changed.notify_all();
        link->changed.wait(lock, [&] { return link->go || link->stop; });

        std::uint64_t done = 0;
        std::size_t block = 0;
        int next = 0;
        std::uint64_t turnStart = link->clock->ticksMs();
        // A cancelled run reads nothing more, also before the worker has
        // noticed the cancel.
        while (!link->stop && done < link->toRead && link->job->running.load()) {
            link->changed.wait(lock, [&] { return !link->filled[next] || link->stop; });
            if (link->stop) break;
            link->busy = true;
            RangeReply& r = *link->reply;
            const std::uint64_t toRead = link->toRead;
            char* buffer = link->buffers[next].get();
            lock.unlock();
            // At full size there is nothing to gain from asking what is there
            // (and under Wine the question costs as much as a small read).
            std::size_t want = block < kMaxReadBlock ? std::max(block, r.available()) : block;
            want = std::max<std::size_t>(want, 1);
            want = std::min<std::size_t>(want, kMaxReadBlock);
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, toRead - done));
            long got = r.read(buffer, want);
            if (got > static_cast<long>(want)) got = static_cast<long>(want);
            const std::uint64_t now = link->clock->ticksMs();
            if (got > 0) {
                done += static_cast<std::uint64_t>(got);
                block = nextReadBlock(static_cast<std::size_t>(got), now > turnStart ? now - turnStart : 0);
            }
            turnStart = now;
            lock.lock();
            link->busy = false;
            link->filled[next] = got > 0;
            link->blocks.push_back({next, got < 0 ? -1 : got, now});
            link->changed.notify_all();
            if (got <= 0) break;  // the end of the data, or a failed read
            next = (next + 1) % kReadBuffers;
        }
        link->changed.wait(lock, [&] { return link->stop; });
        reply = std::move(link->reply);
    } catch (...) {
        // Memory exhaustion or the like: the worker ends the run with it.
        std::lock_guard<std::mutex> lock(link->lock);
        link->busy = false;
        link->failed = true;
        link->blocks.push_back({0, -1, 0});
        link->changed.notify_all();
    }
    // The reply closes here, in the thread that may still have been using it.
    try {
        reply.reset();
    } catch (...) {
    }
    DownloadState* job = link->job;
    {
        std::lock_guard<std::mutex> lock(link->lock);
        link->exited = true;
        link->changed.notify_all();
    }
    link.reset();
    --job->threadsAlive;  // the last step: nothing of the program is touched after it
}

// The worker's side of the reader: starts it, and tells it to stop when the
// run is over. The reply is closed before the run's final text appears unless
// the link holds the reader in a call (then it closes when that returns).
class Reader {
public:
    Reader(DownloadState& job, const std::string& url, std::uint64_t offset) : link_(std::make_shared<ReaderLink>()) {
        Platform& pf = platform();
        link_->job = &job;
        link_->ranges = pf.ranges;
        link_->clock = pf.clock;
        link_->url = url;
        link_->offset = offset;
        for (std::unique_ptr<char[]>& buffer : link_->buffers) buffer.reset(new char[kMaxReadBlock]);
        ++job.threadsAlive;
        try {
            std::thread(readerMain, link_).detach();
        } catch (...) {
            --job.threadsAlive;
            throw;
        }
    }
    ~Reader() {
        std::unique_lock<std::mutex> lock(link_->lock);
        link_->stop = true;
        link_->changed.notify_all();
        if (!link_->busy) link_->changed.wait(lock, [&] { return link_->exited || link_->busy; });
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    ReaderLink& link() { return *link_; }

private:
    std::shared_ptr<ReaderLink> link_;
};

// One run of the engine up to its final text; the caller closes, publishes
// and clears the running flag.
class Transfer {
public:
    Transfer(DownloadState& job, const std::string& url, const std::string& path, const PartIdentity& part,
             Progress& p, std::unique_ptr<OutFile>& out, std::unique_ptr<Reader>& reader)
        : job_(job), url_(url), path_(path), part_(part), p_(p), out_(out), reader_(reader) {}

    std::string run() {
        Platform& pf = platform();
        if (!pf.files || !pf.ranges || !pf.clock) return kErrUnspecified;
        p_.separator = pf.clock->decimalSeparator();

        if (path_.empty() || path_.size() > kMaxText) return kErrOpenLocal;
        out_ = pf.files->openForAppend(path_);
        if (!out_) return kErrOpenLocal;
        job_.bytesOnDisk = 0;
        if (url_.size() > kMaxText) return kErrHostUrl;

        // The local file is begun anew at most once: the second request asks
        // for the whole file, and its faults are the run's.
        for (bool mayBeginAnew = true;; mayBeginAnew = false) {
            Outcome outcome = request();
            if (!outcome.beginAnew) return outcome.text;
            if (!mayBeginAnew) return kErrBadRange;
            reader_.reset();
            if (!emptyLocalFile()) return kErrOpenLocal;
        }
    }

private:
    // What one request ended in: the run's final text, or the finding that
    // what is on disk is not the beginning of the host's file.
    struct Outcome {
        bool beginAnew = false;
        std::string text;
        Outcome(const std::string& final) : text(final) {}
        Outcome(const char* final) : text(final) {}
        static Outcome anew() {
            Outcome o("");
            o.beginAnew = true;
            return o;
        }
    };

    Outcome request() {
        Clock& clock = *platform().clock;
        std::uint64_t have = out_->length();
        std::uint64_t overlap = std::min(have, kResumeOverlap);
        std::uint64_t from = have - overlap;
        // The bytes the host must send again as they are on disk.
        std::string tail(static_cast<std::size_t>(overlap), '\0');
        if (overlap > 0 && !out_->readAt(from, tail.data(), tail.size())) return Outcome::anew();
        const char separator = p_.separator;
        p_ = Progress();
        p_.separator = separator;
        p_.onDisk = have;
        p_.rangeStart = from;
        job_.bytesOnDisk = have;

        // The open is asked for when the reader starts: its time is taken
        // before, so that a slow start of this thread cannot move the limit.
        const std::uint64_t asked = clock.ticksMs();
        reader_ = std::make_unique<Reader>(job_, url_, from);
        ReaderLink& link = reader_->link();
        const auto tick = std::chrono::milliseconds(kTickMs);

        // The open: a host that takes the connection and never answers is
        // given up after kStallLimitMs, and a cancel does not wait for it.
        {
            std::unique_lock<std::mutex> lock(link.lock);
            while (!link.changed.wait_for(lock, tick, [&] { return link.opened; })) {
                if (!job_.running.load()) return p_.line("Canceled");
                const std::uint64_t now = clock.ticksMs();
                if (now > asked && now - asked >= kStallLimitMs) return kErrHostUrl;
            }
        }
        switch (link.openResult) {
        case 0:
            break;
        case 1:
            return kErrSetup;
        case 2:
            return uint64ToText(link.openError) + kErrHostName;
        default:
            return kErrHostUrl;
        }
        if (!link.reply) return kErrHostUrl;
        RangeReply& reply = *link.reply;

        std::string rangeText;
        const bool hasRange = reply.contentRange(rangeText);
        ContentRange range;
        const bool rangeOk = hasRange && parseContentRange(rangeText, range);
        // The size the store gave for the file (0: not known).
        const std::uint64_t storeSize = job_.expectedSize;

        // Only a 200 or 206 reply carries the file; anything else (an error
        // page) must not end up on disk. A 416 to a range inside what is on
        // disk says that the host's file is shorter than the part: another
        // file.
        const int status = reply.status();
        if (status == 0) return kErrHostUrl;  // no HTTP reply at all (the connection was reset)
        if (status == 416 && have > 0) return Outcome::anew();
        if (status != 200 && status != 206) return std::string(kErrHttpStatus) + int64ToText(status);

        // Length gate.
        std::uint64_t length = 0;
        const bool hasLength = reply.contentLength(length) && length > 0;
        if (!hasLength) length = storeSize;
        if (length == 0) return kErrLength;

        // The total. A 200 reply without Content-Range is the whole file from
        // its first byte (a mirror that ignores ranges): its length is the total.
        bool totalFromHost = true;
        if (hasRange) {
            if (!rangeOk) return kErrBadRange;
            p_.total = range.total;
            p_.totalText = range.totalText;
        } else if (status == 206) {
            return kErrBadRange;
        } else {
            p_.total = length;
            p_.totalText = uint64ToText(length);
            totalFromHost = hasLength;
        }
        // A host that serves another length than the store gave serves another
        // file (or a broken one), whatever it says of itself.
        if (storeSize > 0 && p_.total != storeSize) return kErrWrongSize;

        std::string etag, lastModified;
        reply.etag(etag);
        reply.lastModified(lastModified);
        if (status == 200 && have > 0) {
            // The whole file from its first byte, whatever was asked: it is
            // written anew with this reply.
            if (!emptyLocalFile()) return kErrOpenLocal;
            have = overlap = from = 0;
            tail.clear();
            p_.onDisk = 0;
            p_.rangeStart = 0;
            job_.bytesOnDisk = 0;
        }
        if (have > 0 && (validatorsDiffer(part_, url_, etag, lastModified) || have > p_.total))
            return Outcome::anew();
        if (p_.total == 0) return kErrNoData;
        // The data must start where it was asked for and reach the total (the
        // request asked for everything from there on).
        if (hasRange) {
            if (!range.positions || range.first != from || range.last < range.first || range.last + 1 != range.total)
                return kErrBadRange;
            if (hasLength && length != range.last - range.first + 1) return kErrBadRange;
        }
        // A reply that says how long the file is begins a part that a later
        // start may continue; one that says nothing of itself (no length: a
        // bare body) does not.
        if (have == 0 && totalFromHost && !part_.fileName.empty()) keepNote(etag, lastModified);
        p_.start = clock.ticksMs();

        // Cancelled meanwhile: nothing is read.
        if (!job_.running.load()) return p_.line("Canceled");

        // Transfer: the reader reads up to the total (and one byte more when
        // the total is only the store's size, to see that the data ends
        // there); the bytes sent again are compared with the disk, the rest
        // written and published as it comes, and the line is rebuilt at every
        // tick while nothing comes.
        {
            std::lock_guard<std::mutex> lock(link.lock);
            link.toRead = p_.total - from + (totalFromHost ? 0 : 1);
            link.go = true;
            link.changed.notify_all();
        }
        std::uint64_t toCompare = overlap;
        std::uint64_t lastData = p_.start;
        bool ended = false;  // the data ended, a read failed, or the link stalled
        while (toCompare > 0 || p_.onDisk < p_.total || !totalFromHost) {
            std::unique_lock<std::mutex> lock(link.lock);
            link.changed.wait_for(lock, tick, [&] { return !link.blocks.empty(); });
            if (!link.blocks.empty()) {
                if (link.failed) return kErrUnspecified;
                const ReaderLink::Block b = link.blocks.front();
                link.blocks.pop_front();
                lock.unlock();
                if (b.size <= 0) {
                    ended = true;
                    break;
                }
                const char* data = link.buffers[b.buffer].get();
                std::size_t size = static_cast<std::size_t>(b.size);
                if (toCompare > 0) {
                    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, toCompare));
                    if (std::memcmp(data, tail.data() + (overlap - toCompare), n) != 0) return Outcome::anew();
                    toCompare -= n;
                    data += n;
                    size -= n;
                }
                const bool beyond = p_.onDisk + size > p_.total;
                if (beyond) size = static_cast<std::size_t>(p_.total - p_.onDisk);
                if (size > 0) {
                    if (!out_->write(data, size)) return kErrWrite;
                    p_.onDisk += size;
                    p_.thisRun += size;
                    job_.bytesOnDisk = p_.onDisk;
                    p_.update(b.time);
                }
                if (beyond) return kErrTooLong;
                lastData = b.time;
                const bool running = job_.running.load();
                if (running && p_.thisRun > 0) job_.publish(p_.line("Downloading"));
                lock.lock();
                link.filled[b.buffer] = false;
                if (!running) link.stop = true;
                link.changed.notify_all();
                lock.unlock();
                if (!running || (toCompare == 0 && p_.onDisk == p_.total && totalFromHost)) break;
                continue;
            }
            lock.unlock();
            // A tick without data.
            if (!job_.running.load()) break;
            const std::uint64_t now = clock.ticksMs();
            if (now > lastData && now - lastData >= kStallLimitMs) {
                ended = true;
                break;
            }
            // The same bytes over a longer time: the speed falls, the time left grows.
            if (p_.thisRun > 0) {
                p_.update(now);
                job_.publish(p_.line("Downloading"));
            }
        }

        if (toCompare == 0 && p_.onDisk == p_.total && (totalFromHost || ended)) return p_.line("Completed");
        if (!job_.running.load()) return p_.line("Canceled");
        // The data ended, a read failed, or the link stalled, short of the total.
        if (p_.onDisk == 0) return kErrNoData;
        return kErrShort;
    }

    // Empties the local file, to write the file anew from its first byte.
    bool emptyLocalFile() {
        Files& files = *platform().files;
        out_->close();
        out_.reset();
        if (!files.remove(path_)) return false;
        out_ = files.openForAppend(path_);
        return out_ != nullptr;
    }

    // The note beside a local file begun from its first byte: what a later
    // start needs to know that it continues the same file. A note that
    // cannot be written goes (an older one would describe another reply).
    void keepNote(const std::string& etag, const std::string& lastModified) {
        Files& files = *platform().files;
        PartIdentity note = part_;
        note.url = url_;
        note.etag = etag;
        note.lastModified = lastModified;
        const std::string notePath = partNotePath(path_);
        if (!files.writeText(notePath, formatPartNote(note))) files.remove(notePath);
    }

    DownloadState& job_;
    const std::string& url_;
    const std::string& path_;
    const PartIdentity& part_;
    Progress& p_;
    std::unique_ptr<OutFile>& out_;
    std::unique_ptr<Reader>& reader_;
};

// The log's line of one attempt, once it has ended: the mirror (its host,
// not the address, which holds the file's id), where the range started, what
// this attempt received and how fast, and how it ended.
void logAttempt(const std::string& productId, const std::string& url, const std::string& path, const Progress& p,
                std::uint64_t ms, const std::string& final) {
    const std::size_t scheme = url.find("://");
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::string mirror = url.substr(hostStart, url.find('/', hostStart) - hostStart);
    std::string file = path.substr(path.rfind('\\') + 1);  // npos + 1 is 0: the whole path
    const std::string suffix = kPartFileSuffix;
    if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
        file.resize(file.size() - suffix.size());
    const auto endsWith = [&](const char* status) {
        const std::string tail = std::string("|") + status;
        return final.size() >= tail.size() && final.compare(final.size() - tail.size(), tail.size(), tail) == 0;
    };
    const bool completed = endsWith("Completed"), canceled = endsWith("Canceled");
    logEvent(LogEvent::Download, {{"product", productId},
                                  {"file", file},
                                  {"mirror", mirror},
                                  {"from", p.rangeStart},
                                  {"bytes", p.thisRun},
                                  {"ms", ms},
                                  {"speed", std::to_string(ms ? p.thisRun * 1000 / ms : p.thisRun) + "B/s"},
                                  {"outcome", completed ? "completed" : canceled ? "canceled" : "failed"},
                                  {"reason", completed || canceled ? std::string() : final}});
}

}  // namespace

std::size_t nextReadBlock(std::size_t lastBlock, std::uint64_t turnMs) {
    if (turnMs <= kTargetTurnMs / 2)
        return std::min<std::size_t>(std::max<std::size_t>(lastBlock, 1) * 2, kMaxReadBlock);
    if (turnMs > kTargetTurnMs * 2)
        return std::max<std::size_t>(static_cast<std::size_t>(lastBlock * kTargetTurnMs / turnMs), 1);
    return lastBlock;
}

std::string formatPercent(std::uint64_t onDisk, std::uint64_t total, char separator) {
    double percent = total ? static_cast<double>(onDisk) / static_cast<double>(total) * 100.0 : 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.8f", percent);
    std::string text = buffer;
    // The first character after the whole digits is the decimal point.
    std::size_t point = text.find_first_not_of("0123456789");
    if (point != std::string::npos) text[point] = separator;
    return text;
}

std::string formatSpeed(double bytesPerSecond) {
    char buffer[64];
    if (bytesPerSecond < 1024)
        std::snprintf(buffer, sizeof buffer, "%.2f Bytes/sec", bytesPerSecond);
    else if (bytesPerSecond < 1048576)
        std::snprintf(buffer, sizeof buffer, "%.2f KB/sec", bytesPerSecond / 1024);
    else
        std::snprintf(buffer, sizeof buffer, "%.2f MB/sec", bytesPerSecond / 1048576);
    return buffer;
}

std::string formatTimeLeft(std::uint64_t seconds) {
    std::uint64_t hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
    std::string text;
    if (hours > 0) text += uint64ToText(hours) + " Hrs ";
    if (minutes > 0) text += uint64ToText(minutes) + " Min ";
    return text + uint64ToText(rest) + " Sec";
}

void RunDownload(DownloadState& job, const std::string& url, const std::string& path) {
    RunDownload(job, url, path, PartIdentity{});
}

void RunDownload(DownloadState& job, const std::string& url, const std::string& path, const PartIdentity& part) {
    Progress p;
    std::unique_ptr<OutFile> out;
    std::unique_ptr<Reader> reader;
    std::string final;
    Clock* clock = platform().clock;
    const std::uint64_t started = clock ? clock->ticksMs() : 0;
    try {
        final = Transfer(job, url, path, part, p, out, reader).run();
    } catch (...) {
        final = kErrUnspecified;
    }
    // The reader stops (its reply closes unless the link holds it) and the
    // file is closed before the final text appears: the window may delete or
    // rename the file as soon as it reads it.
    try {
        reader.reset();
    } catch (...) {
    }
    try {
        if (out) out->close();
        out.reset();
    } catch (...) {
    }
    std::string canceled;
    try {
        canceled = p.line("Canceled");
    } catch (...) {
        canceled = kErrUnspecified;
    }
    const std::string productId = job.productId;
    std::string outcome;
    {
        std::lock_guard<std::mutex> lock(job.progressLock);
        // A cancelled run ends "Canceled" whatever stopped it, so the window
        // treats it as the user's cancel and not as a mirror failure to retry.
        // Decided under the lock that Cancel takes, together with the final text.
        if (!job.running.load()) final.swap(canceled);
        outcome = final;
        job.progressText.swap(final);
        // Cleared last, together with the final text, so that a reader never sees
        // the final text while the flag still says running.
        job.running = false;
    }
    try {
        logAttempt(productId, url, path, p, clock ? clock->ticksMs() - started : 0, outcome);
    } catch (...) {
    }
}

}  // namespace orvane
