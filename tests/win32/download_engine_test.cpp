// The download engine with the WinINet range source against the demo store's
// mirrors, with their fault switches. Needs the demo store running on the
// ports of the build configuration.
//
// Also a benchmark tool: "download_engine_test bench URL PATH" runs the engine
// once and prints "bytes=N seconds=S", and "bench-resume URL1 URL2 PATH SIZE"
// runs it on a mirror that breaks off and then on the second mirror (used by
// tools/bench/download_bench.sh).
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/agent_state.h"
#include "download/engine.h"
#include "download/flow.h"
#include "download/job.h"
#include "download/part_file.h"
#include "base/text.h"
#include "orvane_config.h"
#include "win32/win32_files.h"
#include "win32/wininet_range_source.h"
#include "wtest.h"

using namespace orvane;

namespace {

Win32Files g_files;
Win32Clock g_clock;
WinInetRangeSource g_ranges;

void installPorts() {
    platform().files = &g_files;
    platform().clock = &g_clock;
    platform().ranges = &g_ranges;
}

// A plain GET; the body, or "" when it fails.
std::string httpGet(const std::string& url) {
    std::string body;
    HINTERNET root = InternetOpenA("download test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!root) return body;
    HINTERNET request = InternetOpenUrlA(root, url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (request) {
        char buffer[65536];
        DWORD got = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &got) && got > 0) body.append(buffer, got);
        InternetCloseHandle(request);
    }
    InternetCloseHandle(root);
    return body;
}

std::string controlUrl(const std::string& query) {
    return "http://localhost:" + std::to_string(config::storeHttpPort) + "/__demo/" + query;
}

void setMirror(int n, const std::string& mode, const std::string& arg = "") {
    std::string reply =
        httpGet(controlUrl("mirror?n=" + std::to_string(n) + "&mode=" + mode + (arg.empty() ? "" : "&arg=" + arg)));
    if (reply.empty()) std::printf("    (could not switch mirror %d to %s)\n", n, mode.c_str());
}

std::string fileUrl(int mirror, const std::string& id) {
    return std::string("http://") + (mirror == 1 ? config::mirror1 : config::mirror2) + "/sendfile.php?id=" + id;
}

std::string workFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "orvane_download_test";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + "\\";
}

std::string readFile(const std::string& path) {
    std::string text;
    g_files.readText(path, text);
    return text;
}

void writeFile(const std::string& path, const std::string& bytes) { g_files.writeText(path, bytes); }

std::string run(const std::string& url, const std::string& path, std::uint64_t expected = 0,
                const PartIdentity& part = {}) {
    DownloadState& job = downloads().job;
    job.expectedSize = expected;
    job.running = true;
    RunDownload(job, url, path, part);
    return job.progress();
}

std::string field(const std::string& text, std::size_t n) {
    auto f = splitFields(text, '|');
    return n < f.size() ? f[n] : std::string("<none>");
}

bool oneField(const std::string& text) { return text.find('|') == std::string::npos; }

// The whole file as the mirror serves it without a range, for comparison.
std::string reference(const std::string& id) {
    setMirror(1, "ok");
    return httpGet(fileUrl(1, id));
}

}  // namespace

WTEST(WholeFileArrivesIntact) {
    installPorts();
    const std::string want = reference("sky-setup");
    CHECK_EQ(want.size(), std::size_t(1048576));
    const std::string path = workFolder() + "sky.bin";
    g_files.remove(path);
    std::string text = run(fileUrl(1, "sky-setup"), path);
    CHECK_EQ(field(text, 1), std::string("1048576"));
    CHECK_EQ(field(text, 4), std::string("Completed"));
    CHECK(field(text, 0).substr(0, 3) == "100");
    CHECK(readFile(path) == want);
    CHECK(!downloads().job.running);
}

WTEST(SmallFileLineAndSecondMirror) {
    installPorts();
    setMirror(2, "ok");
    const std::string path = workFolder() + "palette.bin";
    g_files.remove(path);
    std::string text = run(fileUrl(2, "palette-zip"), path);
    std::printf("    %s\n", text.c_str());
    CHECK_EQ(field(text, 1), std::string("100"));
    CHECK_EQ(field(text, 3), std::string("1 Sec"));
    CHECK_EQ(field(text, 4), std::string("Completed"));
    CHECK_EQ(g_files.size(path), std::int64_t(100));
}

// A local file is continued from kResumeOverlap bytes before its end, which
// the mirror sends again and which must match the disk.
WTEST(ResumesFromBeforeTheEndOfTheLocalFile) {
    installPorts();
    const std::string want = reference("terrain-manual");
    const std::string path = workFolder() + "manual.bin";
    writeFile(path, want.substr(0, 70001));  // not a multiple of anything
    httpGet(controlUrl("reset-log"));
    std::string text = run(fileUrl(1, "terrain-manual"), path);
    CHECK_EQ(field(text, 4), std::string("Completed"));
    CHECK(readFile(path) == want);
    // The request as the mirror saw it, and what it sent.
    std::string log = httpGet(controlUrl("log"));
    CHECK(log.find("\"Range\": \"bytes=4465-\"") != std::string::npos);
    CHECK(log.find("\"User-Agent\": \"Orvane 3/0\"") != std::string::npos);
    std::string served = httpGet(controlUrl("served"));
    CHECK(served.find("\"bytes\": " + std::to_string(want.size() - 4465)) != std::string::npos);
}

WTEST(AWholeLocalFileIsCheckedNotWrittenTo) {
    installPorts();
    const std::string want = reference("saver-zip");
    const std::string path = workFolder() + "saver.bin";
    writeFile(path, want);
    std::string text = run(fileUrl(1, "saver-zip"), path);
    CHECK_EQ(text, std::string("100.00000000|65536|0.00 Bytes/sec|N/A|Completed"));
    CHECK(readFile(path) == want);
}

// What the note beside a part file keeps of the mirror's reply, and a part
// that is not the beginning of the mirror's file of today: a new release (its
// validators differ) or a corrupted end (the overlap differs). Both are
// begun anew, and what ends on disk is the mirror's file.
WTEST(APartOfAnotherFileIsBegunAnew) {
    installPorts();
    const std::string id = "terrain-manual";
    const std::string path = workFolder() + "release.bin";
    const std::string note = partNotePath(path);
    PartIdentity part;
    part.productId = "terrain";
    part.fileName = "Manual.pdf";
    part.version = "4.2";
    part.size = 204800;
    const std::string original = reference(id);
    g_files.remove(path);
    g_files.remove(note);
    std::string text = run(fileUrl(1, id), path, 204800, part);
    CHECK_EQ(field(text, 4), std::string("Completed"));
    PartIdentity kept;
    CHECK(parsePartNote(readFile(note), kept));
    const std::string files = httpGet(controlUrl("files"));
    CHECK_EQ(kept.etag.size(), std::size_t(18));  // "16 hex digits", as /__demo/files gives it
    CHECK(files.find(kept.etag.substr(1, 16)) != std::string::npos);
    CHECK_EQ(kept.lastModified, std::string("Mon, 01 Jan 2024 00:00:00 GMT"));
    CHECK_EQ(kept.url, fileUrl(1, id));

    struct Case {
        const char* name;
        bool release;  // a new release at the mirror; else the end of the part corrupted
    } cases[] = {{"corrupted end", false}, {"new release", true}};
    for (const Case& c : cases) {
        std::printf("    %s\n", c.name);
        if (c.release) httpGet(controlUrl("release?id=" + id));
        const std::string want = reference(id);
        std::string local = original.substr(0, 150000);
        if (!c.release) local[149999] ^= 0x5a;
        writeFile(path, local);
        httpGet(controlUrl("reset-log"));
        text = run(fileUrl(1, id), path, 204800, kept);
        CHECK_EQ(field(text, 4), std::string("Completed"));
        CHECK(readFile(path) == want);
        std::string log = httpGet(controlUrl("log"));
        const std::size_t resumed = log.find("\"Range\": \"bytes=84464-\"");
        CHECK(resumed != std::string::npos);
        CHECK(log.find("\"Range\": \"bytes=0-\"", resumed) != std::string::npos);
    }
    httpGet(controlUrl("reset"));
}

WTEST(FreeSpaceOfTheDrive) {
    installPorts();
    std::int64_t free = g_files.freeSpace(workFolder());
    std::printf("    %lld bytes free\n", static_cast<long long>(free));
    CHECK(free > 0);
    CHECK_EQ(g_files.freeSpace("Q:\\no such drive\\"), std::int64_t(-1));
}

WTEST(MirrorIgnoringRangesStillDeliversAWholeFile) {
    installPorts();
    const std::string want = reference("quicknote-zip");
    setMirror(1, "norange");
    const std::string path = workFolder() + "quicknote.bin";
    g_files.remove(path);
    std::string text = run(fileUrl(1, "quicknote-zip"), path);
    setMirror(1, "ok");
    CHECK_EQ(field(text, 4), std::string("Completed"));
    CHECK(readFile(path) == want);
}

WTEST(FaultsEndInOneFieldFailures) {
    installPorts();
    struct Case {
        const char* mode;
        const char* arg;
        const char* id;
        std::string text;
        std::int64_t left;
    } cases[] = {
        {"down", "", "sky-setup", kErrHostUrl, 0},  // connection reset
        {"down", "1", "sky-setup", kErrHostUrl, 0},  // nothing listening
        {"error", "404", "sky-setup", std::string(kErrHttpStatus) + "404", 0},
        {"error", "500", "sky-setup", std::string(kErrHttpStatus) + "500", 0},
        {"ok", "", "no-such-file", std::string(kErrHttpStatus) + "404", 0},
        {"cut", "1024", "sky-setup", kErrShort, 1024},
        {"badrange", "0", "sky-setup", kErrBadRange, 0},  // a total 1000 bytes beyond the file
        {"badrange", "1", "sky-setup", kErrBadRange, 0},
        {"badrange", "2", "sky-setup", kErrBadRange, 0},
        {"status", "416", "sky-setup", std::string(kErrHttpStatus) + "416", 0},
        {"status", "503", "sky-setup", std::string(kErrHttpStatus) + "503", 0},
    };
    const std::string path = workFolder() + "fault.bin";
    for (const Case& c : cases) {
        std::printf("    mirror 1 %s %s, %s\n", c.mode, c.arg, c.id);
        setMirror(1, c.mode, c.arg);
        g_files.remove(path);
        std::string text = run(fileUrl(1, c.id), path);
        std::printf("      -> %s\n", text.c_str());
        CHECK(oneField(text));
        CHECK_EQ(text, c.text);
        CHECK_EQ(g_files.size(path), c.left);
        CHECK(!downloads().job.running);
    }
    setMirror(1, "ok");
}

WTEST(UnreachableHostIsOneFieldFailure) {
    installPorts();
    const std::string path = workFolder() + "nohost.bin";
    g_files.remove(path);
    // Port 9 (discard) has no listener on loopback.
    std::string text = run("http://localhost:9/sendfile.php?id=sky-setup", path);
    std::printf("    -> %s\n", text.c_str());
    CHECK(oneField(text));
    CHECK(!downloads().job.running);
}

WTEST(SlowLinkShowsProgressAndCancelStopsIt) {
    installPorts();
    const std::string path = workFolder() + "slow.bin";
    DownloadState& job = downloads().job;
    for (const char* rate : {"40000", "3000"}) {  // bytes per second, in pieces of a tenth
        std::printf("    %s bytes/sec\n", rate);
        setMirror(1, "slow", rate);
        g_files.remove(path);
        job.expectedSize = 0;
        job.running = true;
        std::thread worker([&] { RunDownload(job, fileUrl(1, "sky-setup"), path); });
        // The window polls every 500 ms; every poll should find a newer line.
        std::string last;
        int fresh = 0;
        for (int poll = 0; poll < 4; ++poll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::string now = job.progress();
            if (field(now, 4) == "Downloading" && now != last) ++fresh;
            last = now;
        }
        CHECK_EQ(fresh, 4);
        auto cancelled = std::chrono::steady_clock::now();
        job.running = false;  // the Cancel button
        worker.join();
        auto took = std::chrono::steady_clock::now() - cancelled;
        std::string text = job.progress();
        std::printf("      %s (stopped %lld ms after the cancel)\n", text.c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        CHECK_EQ(field(text, 4), std::string("Canceled"));
        std::int64_t kept = g_files.size(path);
        CHECK(kept > 0 && kept < 1048576);
    }
    setMirror(1, "ok");
}

// A run on a worker of its own, as the program runs it, with the window's
// side: polls of the progress text and the Cancel button.
class Run {
public:
    Run(const std::string& url, const std::string& path, std::uint64_t expected = 0) {
        DownloadState& job = downloads().job;
        job.expectedSize = expected;
        job.publish("");
        job.running = true;
        worker_ = std::thread([url, path] { RunDownload(downloads().job, url, path); });
    }
    ~Run() {
        if (worker_.joinable()) worker_.join();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // Waits for a "Downloading" line at most ms milliseconds.
    std::string firstLine(int ms) {
        for (int waited = 0; waited < ms; waited += 10) {
            std::string text = downloads().job.progress();
            if (field(text, 4) == "Downloading") return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    // Presses Cancel; the milliseconds until the run has ended, or -1 when it
    // has not ended within limitMs.
    long long cancelAndWait(int limitMs) {
        auto pressed = std::chrono::steady_clock::now();
        cancelDownload();
        return waitEnded(limitMs, pressed);
    }
    long long waitEnded(int limitMs, std::chrono::steady_clock::time_point from = std::chrono::steady_clock::now()) {
        for (;;) {
            auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
            if (!downloads().job.running && field(downloads().job.progress(), 4) != "Downloading") return took.count();
            if (took.count() > limitMs) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    std::thread worker_;
};

double speedOf(const std::string& line) {
    const std::string f = field(line, 2);
    double value = std::atof(f.c_str());
    if (f.find("MB/sec") != std::string::npos) return value * 1048576;
    if (f.find("KB/sec") != std::string::npos) return value * 1024;
    return value;
}

// Mirrors that stop keeping up with a 1.5 MB file. WinINet's read of the
// block under way when the link changed waits for its last byte (on a stalled
// link for ever: under Wine its receive time-out does not end it), so before
// the worker stopped waiting for the link, the line stood at the last block's
// speed and Cancel waited for that read. Every poll of the window (500 ms)
// must find a new line, with a lower speed while nothing arrives, and Cancel
// must end the run within a second.
WTEST(LinkThatStallsOrSlowsKeepsTheLineFreshAndCancelPrompt) {
    installPorts();
    struct Case {
        const char* mode;
        const char* arg;
        bool nothingArrives;  // the speed must fall at every poll
    } cases[] = {
        {"stallafter", "235520", true},         // 230 KB at once, then nothing
        {"slowafter", "600000:10240", false},  // 600000 bytes at full speed, then 10 KB/s
    };
    const std::string path = workFolder() + "stall.bin";
    for (const Case& c : cases) {
        std::printf("    mirror 1 %s %s\n", c.mode, c.arg);
        g_files.remove(path);
        setMirror(1, c.mode, c.arg);
        {
            Run run(fileUrl(1, "harbor-setup"), path, 1572864);
            CHECK(!run.firstLine(10000).empty());
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the link has changed
            std::string line = downloads().job.progress();
            int fresh = 0;
            for (int poll = 0; poll < 4; ++poll) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                std::string now = downloads().job.progress();
                std::printf("    poll %d: %s\n", poll, now.c_str());
                const bool falling = speedOf(now) < speedOf(line);
                if (field(now, 4) == "Downloading" && now != line && (falling || !c.nothingArrives)) ++fresh;
                line = now;
            }
            CHECK_EQ(fresh, 4);
            long long took = run.cancelAndWait(5000);
            std::printf("    %s (ended %lld ms after the cancel)\n", downloads().job.progress().c_str(), took);
            CHECK(took >= 0 && took < 1000);
            CHECK_EQ(field(downloads().job.progress(), 4), std::string("Canceled"));
            CHECK(g_files.size(path) > 0);
        }
        setMirror(1, "ok");  // lets the held request go
        waitForDownloadThreads();
    }
}

// A mirror that holds the connection and sends nothing more is given up after
// the stall limit, as a connection that broke (the retry on mirror 2 follows).
WTEST(StalledMirrorIsGivenUpAfterTheStallLimit) {
    installPorts();
    const std::string path = workFolder() + "stall-limit.bin";
    g_files.remove(path);
    setMirror(1, "stallafter", "100000");
    {
        Run run(fileUrl(1, "sky-setup"), path, 1048576);
        long long took = run.waitEnded(static_cast<int>(kStallLimitMs) + 15000);
        std::printf("    %s (after %lld ms)\n", downloads().job.progress().c_str(), took);
        CHECK(took >= 0);
        CHECK_EQ(downloads().job.progress(), std::string(kErrShort));
        std::int64_t kept = g_files.size(path);
        CHECK(kept > 0 && kept <= 100000);
    }
    setMirror(1, "ok");
    waitForDownloadThreads();
}

// The store gives the file's size; a mirror whose file has another length is
// serving something else.
WTEST(TheFileMustHaveTheStoresSize) {
    installPorts();
    const std::string want = reference("quicknote-zip");
    const std::string path = workFolder() + "size.bin";
    struct Case {
        const char* mode;
        std::uint64_t storeSize;
        std::string text;  // "" for a completed download of the mirror's file
    } cases[] = {
        {"ok", 131072, ""},
        {"ok", 131073, kErrWrongSize},
        {"norange", 131072, ""},  // 200 from the first byte, of the store's size
        {"norange", 131071, kErrWrongSize},
        {"longbody", 131072, ""},  // the extra bytes are past the announced length
    };
    for (const Case& c : cases) {
        std::printf("    mirror 1 %s, store size %llu\n", c.mode, static_cast<unsigned long long>(c.storeSize));
        setMirror(1, c.mode);
        g_files.remove(path);
        std::string text = run(fileUrl(1, "quicknote-zip"), path, c.storeSize);
        std::printf("      -> %s\n", text.c_str());
        if (c.text.empty()) {
            CHECK_EQ(field(text, 4), std::string("Completed"));
            CHECK(readFile(path) == want);
        } else {
            CHECK_EQ(text, c.text);
            CHECK_EQ(g_files.size(path), std::int64_t(0));
        }
    }
    setMirror(1, "ok");
}

// bench URL PATH: one run of the engine, then "bytes=N seconds=S" and the
// final progress text.
int bench(const char* url, const char* path) {
    installPorts();
    g_files.remove(path);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::string text = run(url, path);
    QueryPerformanceCounter(&end);
    double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    std::printf("bytes=%lld seconds=%.6f\n%s\n", static_cast<long long>(g_files.size(path)), seconds, text.c_str());
    return field(text, 4) == "Completed" ? 0 : 1;
}

// bench-resume URL1 URL2 PATH SIZE: the engine on URL1 (a mirror that breaks
// off), then, as the download flow retries, on URL2, which continues what URL1
// left; then "bytes=N seconds=S" over both runs and each run's final text.
int benchResume(const char* url1, const char* url2, const char* path, std::uint64_t size) {
    installPorts();
    g_files.remove(path);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const std::string first = run(url1, path, size);
    const std::string second = oneField(first) ? run(url2, path, size) : std::string();
    QueryPerformanceCounter(&end);
    double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    std::printf("bytes=%lld seconds=%.6f\n%s\n%s\n", static_cast<long long>(g_files.size(path)), seconds,
                first.c_str(), second.c_str());
    return field(second, 4) == "Completed" ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "bench") == 0) return bench(argv[2], argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "bench-resume") == 0)
        return benchResume(argv[2], argv[3], argv[4], std::strtoull(argv[5], nullptr, 10));
    return wtest::runAll("download_engine");
}
