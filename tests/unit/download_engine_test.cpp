#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/agent_state.h"
#include "download/engine.h"
#include "download/flow.h"
#include "download/job.h"
#include "download/part_file.h"
#include "fake_range_source.h"
#include "fakes.h"
#include "base/text.h"

namespace orvane::test {
namespace {

const std::string kUrl = "http://localhost:47081/sendfile.php?id=f1";
const std::string kPath = "C:\\dl\\OrvanePurchase\\tolstd\\setup.exe";

std::string bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

std::size_t fieldCount(const std::string& text) { return splitFields(text, '|').size(); }

// A Files whose appended writes fail (a full disk).
class FullDiskFiles : public FakeFiles {
public:
    std::unique_ptr<OutFile> openForAppend(const std::string& path) override {
        files[path];
        class Full : public OutFile {
        public:
            std::uint64_t length() override { return 0; }
            bool write(const char*, std::size_t) override { return false; }
            bool readAt(std::uint64_t, char*, std::size_t) override { return false; }
            void close() override {}
        };
        return std::make_unique<Full>();
    }
};

class DownloadEngineTest : public MirrorTest {
protected:
    // The progress text as it stood at every read: the line published after
    // the previous piece.
    std::vector<std::string> seen;
    std::uint64_t delivered = 0;

    void SetUp() override {
        MirrorTest::SetUp();
        job.running = true;
    }
    void recordLines() {
        mirror.afterRead = [this](std::uint64_t now) { see(now); };
    }
    // Called in a read that brings the body to now bytes: records the line of
    // the pieces before it. (The reader reads on while the worker writes, so
    // that line may still be on its way.)
    void see(std::uint64_t now) {
        for (int i = 0; i < 10000 && delivered > 0 && job.bytesOnDisk.load() < delivered; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < 10000 && delivered > 0 && job.progress().find('|') == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string percent = formatPercent(delivered, mirror.file.size(), clock.separator);
        for (int i = 0; i < 10000 && delivered > 0 && job.progress().rfind(percent + "|", 0) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen.push_back(job.progress());
        delivered = now;
    }
    std::string run(const std::string& url = kUrl) {
        RunDownload(job, url, kPath);
        return job.progress();
    }
};

TEST_F(DownloadEngineTest, WholeFileInOneReplyCompletesWithTheFileOnDisk) {
    mirror.file = bytes(100);
    // The clock does not move: the first chunk arrives in the same
    // millisecond, which counts as one millisecond.
    std::string text = run();
    EXPECT_EQ(text, "100.00000000|100|97.66 KB/sec|1 Sec|Completed");
    EXPECT_EQ(files.files[kPath], mirror.file);
    EXPECT_FALSE(job.running);
    EXPECT_EQ(job.bytesOnDisk, 100u);
    ASSERT_EQ(mirror.offsets.size(), 1u);
    EXPECT_EQ(mirror.offsets[0], 0u);
    EXPECT_EQ(mirror.urls[0], kUrl);
}

TEST_F(DownloadEngineTest, ProgressLineCarriesPercentTotalSpeedAndTimeLeft) {
    mirror.file = bytes(100000);
    mirror.pieces = {1000, 24000};
    // Every piece arrives ten seconds after the one before.
    mirror.afterRead = [this](std::uint64_t now) {
        see(now);
        clock.now += 10000;
    };
    std::string text = run();
    ASSERT_GE(seen.size(), 3u);
    // 1000 bytes in 10 s: 100 B/s, 99000 bytes left: 990 s + 1.
    EXPECT_EQ(seen[1], "1.00000000|100000|100.00 Bytes/sec|16 Min 31 Sec|Downloading");
    // 25000 bytes in 20 s: 1250 B/s = 1.22 KB/s, 75000 left: 60 s + 1.
    EXPECT_EQ(seen[2], "25.00000000|100000|1.22 KB/sec|1 Min 1 Sec|Downloading");
    // 100000 bytes in 30 s: 3333 B/s = 3.26 KB/s.
    EXPECT_EQ(text, "100.00000000|100000|3.26 KB/sec|1 Sec|Completed");
}

TEST_F(DownloadEngineTest, PercentUsesTheUsersDecimalSeparator) {
    mirror.file = bytes(800);
    mirror.pieces = {100};
    clock.separator = ',';
    recordLines();
    std::string text = run();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(splitFields(seen[1], '|')[0], "12,50000000");
    EXPECT_EQ(splitFields(text, '|')[0], "100,00000000");
}

TEST(DownloadTexts, TimeLeftSpeedAndPercent) {
    struct Time {
        std::uint64_t seconds;
        const char* text;
    } times[] = {{3725, "1 Hrs 2 Min 5 Sec"}, {60, "1 Min 0 Sec"}, {59, "59 Sec"},
                 {3600, "1 Hrs 0 Sec"},       {0, "0 Sec"},        {90061, "25 Hrs 1 Min 1 Sec"}};
    for (const Time& t : times) EXPECT_EQ(formatTimeLeft(t.seconds), t.text) << t.seconds;

    struct Speed {
        double value;
        const char* text;
    } speeds[] = {{0, "0.00 Bytes/sec"},      {512, "512.00 Bytes/sec"}, {1023.5, "1023.50 Bytes/sec"},
                  {1024, "1.00 KB/sec"},      {1536, "1.50 KB/sec"},      {1048575, "1024.00 KB/sec"},
                  {1048576, "1.00 MB/sec"},   {5.5 * 1048576, "5.50 MB/sec"}};
    for (const Speed& s : speeds) EXPECT_EQ(formatSpeed(s.value), s.text) << s.value;

    EXPECT_EQ(formatPercent(1, 8, ','), "12,50000000");
    EXPECT_EQ(formatPercent(427, 1000, '.'), "42.70000000");
    EXPECT_EQ(formatPercent(1, 3, '.'), "33.33333333");
}

TEST_F(DownloadEngineTest, AWholeLocalFileIsCheckedByItsLastBytesAndNotWrittenTo) {
    // The part file was whole when the program ended, before it got its name:
    // the host is asked for its last kResumeOverlap bytes, which match.
    mirror.file = bytes(3 * kResumeOverlap);
    mirror.sendLength = false;
    job.expectedSize = mirror.file.size();
    files.files[kPath] = mirror.file;
    EXPECT_EQ(run(), "100.00000000|196608|0.00 Bytes/sec|N/A|Completed");
    EXPECT_EQ(mirror.offsets, std::vector<std::uint64_t>{2 * kResumeOverlap});
    EXPECT_EQ(files.files[kPath], mirror.file);
    EXPECT_FALSE(job.running);
}

TEST_F(DownloadEngineTest, MissingContentLengthFallsBackToTheExpectedSize) {
    mirror.file = bytes(100);
    mirror.sendLength = false;
    job.expectedSize = 100;
    EXPECT_EQ(splitFields(run(), '|').back(), "Completed");
    EXPECT_EQ(files.files[kPath], mirror.file);
}

TEST_F(DownloadEngineTest, MirrorIgnoringTheRangeFromTheStartStillDelivers) {
    mirror.file = bytes(300);
    mirror.ignoreRange = true;  // 200, whole file, no Content-Range
    std::vector<std::string> f = splitFields(run(), '|');
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[1], "300");
    EXPECT_EQ(f[4], "Completed");
    EXPECT_EQ(files.files[kPath], mirror.file);
}

TEST_F(DownloadEngineTest, CancelMidTransferKeepsTheBytesAndStopsWithinOneRead) {
    mirror.file = bytes(1000);
    mirror.pieces = {100, 100, 100, 100, 100};
    mirror.afterRead = [this](std::uint64_t delivered) {
        if (delivered == 300) job.running = false;  // the Cancel button
    };
    std::string text = run();
    EXPECT_EQ(mirror.readRequests.size(), 3u) << "no read after the cancel";
    std::vector<std::string> f = splitFields(text, '|');
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[4], "Canceled");
    // What was written stays, and the line says how much: the blocks the
    // worker wrote before it saw the cancel (the reader may have been several
    // blocks ahead of it).
    const std::size_t kept = files.files[kPath].size();
    EXPECT_LE(kept, 300u);
    EXPECT_EQ(files.files[kPath], mirror.file.substr(0, kept));
    EXPECT_EQ(f[0], formatPercent(kept, 1000, '.'));
    EXPECT_FALSE(job.running);
}

TEST_F(DownloadEngineTest, CancelBeforeAnyDataEndsCanceledNotFailed) {
    // A cancel is the user's, whatever else went wrong meanwhile: the window
    // must not take it for a mirror failure and retry.
    struct Case {
        const char* name;
        int openResult;
        const char* text;
    } cases[] = {
        {"reply open", 0, "0.00000000|100|0.00 Bytes/sec|N/A|Canceled"},
        {"URL failed meanwhile", 3, "0.00000000|0|0.00 Bytes/sec|N/A|Canceled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshMirror();
        mirror.file = bytes(100);
        mirror.openResult = c.openResult;
        job.running = false;
        EXPECT_EQ(run(), c.text);
        EXPECT_TRUE(mirror.readRequests.empty());
    }
}

TEST_F(DownloadEngineTest, EveryFailureIsOneFieldAndClearsTheFlag) {
    const std::string file = bytes(100);
    const std::string longUrl = kUrl + std::string(256, 'x');
    struct Case {
        const char* name;
        std::function<void(FakeRangeSource&, FakeFiles&)> setup;
        std::string text;
        std::size_t leftOnDisk;
        std::string url = kUrl;
    } cases[] = {
        {"local file cannot be opened", [](FakeRangeSource&, FakeFiles& f) { f.locked.insert(kPath); }, kErrOpenLocal,
         0},
        {"no root handle", [](FakeRangeSource& m, FakeFiles&) { m.openResult = 1; }, kErrSetup, 0},
        {"no connection",
         [](FakeRangeSource& m, FakeFiles&) {
             m.openResult = 2;
             m.openError = 12029;
         },
         "12029 Error: Could not connect to host name", 0},
        {"URL cannot be opened", [](FakeRangeSource& m, FakeFiles&) { m.openResult = 3; }, kErrHostUrl, 0},
        {"no length at all", [](FakeRangeSource& m, FakeFiles&) { m.sendLength = false; }, kErrLength, 0},
        {"zero length, no expected size", [](FakeRangeSource& m, FakeFiles&) { m.length = 0; }, kErrLength, 0},
        {"nothing arrives", [](FakeRangeSource& m, FakeFiles&) { m.cutAfter = 0; }, kErrNoData, 0},
        {"unexpected failure",
         [](FakeRangeSource& m, FakeFiles&) { m.afterRead = [](std::uint64_t) { throw std::bad_alloc(); }; },
         kErrUnspecified, 0},
        {"URL longer than 255", [](FakeRangeSource&, FakeFiles&) {}, kErrHostUrl, 0, longUrl},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshMirror();
        mirror.file = file;
        files.files.clear();
        files.locked.clear();
        job.expectedSize = 0;
        job.running = true;
        c.setup(mirror, files);
        std::string text = run(c.url);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(fieldCount(text), 1u);
        EXPECT_FALSE(job.running);
        EXPECT_EQ(files.files[kPath].size(), c.leftOnDisk);
    }
}

TEST_F(DownloadEngineTest, MirrorFaultsAreFailuresAndNeverCompleted) {
    // Each of these used to end "Completed": an error page saved as the
    // product, a file cut short, data that does not continue the file.
    const std::string file = bytes(100);
    struct Case {
        const char* name;
        std::function<void(FakeRangeSource&)> setup;
        std::string text;
        std::size_t leftOnDisk;
        std::uint64_t storeSize = 0;
    } cases[] = {
        {"404 error page",
         [](FakeRangeSource& m) {
             m.status = 404;
             m.body = "<html>Not Found</html>";
             m.sendRange = false;
         },
         std::string(kErrHttpStatus) + "404", 0},
        {"500 error page",
         [](FakeRangeSource& m) {
             m.status = 500;
             m.body = "<html>Internal Server Error</html>";
             m.sendRange = false;
         },
         std::string(kErrHttpStatus) + "500", 0},
        {"416 that is not the end of a local file", [](FakeRangeSource& m) { m.status = 416; },
         std::string(kErrHttpStatus) + "416", 0},
        {"connection cut", [](FakeRangeSource& m) { m.cutAfter = 40; }, kErrShort, 40},
        {"failed read mid-file",
         [](FakeRangeSource& m) {
             m.cutAfter = 40;
             m.cutWithError = true;
         },
         kErrShort, 40},
        {"range whose last position passes the total", [](FakeRangeSource& m) { m.range = "bytes 0-99/50"; },
         kErrBadRange, 0},
        {"range that stops short of the total", [](FakeRangeSource& m) { m.range = "bytes 0-99/1100"; },
         kErrBadRange, 0},
        {"no status line", [](FakeRangeSource& m) { m.status = 0; }, kErrHostUrl, 0},
        {"range that does not start at the offset", [](FakeRangeSource& m) { m.range = "bytes 10-99/100"; },
         kErrBadRange, 0},
        {"range length differs from Content-Length", [](FakeRangeSource& m) { m.range = "bytes 0-49/100"; },
         kErrBadRange, 0},
        {"total not a decimal number", [](FakeRangeSource& m) { m.range = "bytes 0-99/0x64"; }, kErrBadRange, 0},
        {"unknown total", [](FakeRangeSource& m) { m.range = "bytes 0-99/*"; }, kErrBadRange, 0},
        {"not a range", [](FakeRangeSource& m) { m.range = "garbage"; }, kErrBadRange, 0},
        {"206 without Content-Range", [](FakeRangeSource& m) { m.sendRange = false; }, kErrBadRange, 0},
        {"more data than the expected size",
         [](FakeRangeSource& m) {
             m.ignoreRange = true;
             m.sendLength = false;
         },
         kErrTooLong, 60, 60},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshMirror();
        mirror.file = file;
        files.files.clear();
        job.expectedSize = c.storeSize;
        job.running = true;
        c.setup(mirror);
        std::string text = run();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(fieldCount(text), 1u);
        EXPECT_FALSE(job.running);
        EXPECT_EQ(files.files[kPath].size(), c.leftOnDisk);
    }
}

// A local file of 150000 bytes of a 200000-byte file: the host is asked from
// kResumeOverlap before its end, and what it sends again must be what is on
// disk; otherwise the file is begun anew.
TEST_F(DownloadEngineTest, ALocalFileIsContinuedOnlyWhenItIsTheFilesBeginning) {
    constexpr std::uint64_t kHave = 150000, kFrom = kHave - kResumeOverlap;
    const std::string file = bytes(200000);
    const std::string url2 = "http://localhost:47082/sendfile.php?id=f1";
    std::string corrupted = file.substr(0, kHave);
    corrupted[kHave - 10] ^= 0x20;  // one byte of the overlap differs
    PartIdentity kept;
    kept.url = kUrl;
    kept.etag = "\"v1\"";
    kept.lastModified = "Mon, 01 Jan 2024 00:00:00 GMT";
    struct Case {
        const char* name;
        std::string local;
        std::function<void(FakeRangeSource&)> serve;
        std::string url;
        std::vector<std::uint64_t> offsets;  // the requests made
    } cases[] = {
        {"the same file", file.substr(0, kHave), [](FakeRangeSource&) {}, kUrl, {kFrom}},
        {"its own validators", file.substr(0, kHave),
         [&](FakeRangeSource& m) {
             m.etag = kept.etag;
             m.lastModified = kept.lastModified;
         },
         kUrl, {kFrom}},
        {"a byte of the overlap differs", corrupted, [](FakeRangeSource&) {}, kUrl, {kFrom, 0}},
        {"another ETag from the same mirror", file.substr(0, kHave),
         [](FakeRangeSource& m) { m.etag = "\"v2\""; }, kUrl, {kFrom, 0}},
        {"another Last-Modified from the same mirror", file.substr(0, kHave),
         [](FakeRangeSource& m) { m.lastModified = "Tue, 02 Jan 2024 00:00:00 GMT"; }, kUrl, {kFrom, 0}},
        // Another mirror's validators say nothing of the kept ones: the
        // overlap decides.
        {"another mirror with its own ETag", file.substr(0, kHave),
         [](FakeRangeSource& m) { m.etag = "\"mirror2\""; }, url2, {kFrom}},
        {"a mirror that ignores the range", file.substr(0, kHave),
         [](FakeRangeSource& m) { m.ignoreRange = true; }, kUrl, {kFrom}},
        {"a mirror that ignores the range, after a corrupted part", corrupted,
         [](FakeRangeSource& m) { m.ignoreRange = true; }, kUrl, {kFrom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshMirror();
        mirror.file = file;
        c.serve(mirror);
        files.files.clear();
        files.files[kPath] = c.local;
        job.expectedSize = file.size();
        job.running = true;
        RunDownload(job, c.url, kPath, kept);
        EXPECT_EQ(splitFields(job.progress(), '|').back(), "Completed");
        EXPECT_EQ(mirror.offsets, c.offsets);
        EXPECT_EQ(files.files[kPath], file);
    }
}

TEST_F(DownloadEngineTest, AHostFileShorterThanTheLocalOneBeginsItAnew) {
    // Without the store's size, the host's file of today is the file: one
    // shorter than what is on disk answers the range with 416 (when it ends
    // before the overlap) or with its own smaller total.
    for (std::size_t remote : {80000u, 100000u}) {
        SCOPED_TRACE(remote);
        freshMirror();
        mirror.file = bytes(remote);
        files.files[kPath] = bytes(150000);
        job.expectedSize = 0;
        job.running = true;
        EXPECT_EQ(splitFields(run(), '|').back(), "Completed");
        EXPECT_EQ(mirror.offsets, (std::vector<std::uint64_t>{150000 - kResumeOverlap, 0}));
        EXPECT_EQ(files.files[kPath], mirror.file);
    }
}

TEST_F(DownloadEngineTest, AFileBegunAnewThatFailsAgainIsTheRunsFailure) {
    // The overlap differs, and the whole file asked for then is cut short:
    // one request more is all a run makes.
    mirror.file = bytes(200000);
    mirror.cutAfter = 1000;
    files.files[kPath] = std::string(150000, '#');
    job.expectedSize = 200000;
    EXPECT_EQ(run(), kErrShort);
    EXPECT_EQ(mirror.offsets, (std::vector<std::uint64_t>{150000 - kResumeOverlap, 0}));
    EXPECT_EQ(files.files[kPath], mirror.file.substr(0, 1000));
}

TEST_F(DownloadEngineTest, AFileBegunFromItsFirstByteGetsItsNote) {
    // The note names the file as the caller described it, with the mirror's
    // validators of the first reply; a continued file keeps the note it has.
    PartIdentity part;
    part.productId = "p1";
    part.fileName = "setup.exe";
    part.version = "2.1";
    part.size = 100;
    mirror.file = bytes(100);
    mirror.etag = "\"abc\"";
    mirror.lastModified = "Mon, 01 Jan 2024 00:00:00 GMT";
    job.expectedSize = 100;
    RunDownload(job, kUrl, kPath, part);
    EXPECT_EQ(files.files[partNotePath(kPath)],
              "orvaneproductid=p1\r\nfilename=setup.exe\r\nversion=2.1\r\nsize=100\r\nurl=" + kUrl +
                  "\r\netag=\"abc\"\r\nlastmodified=Mon, 01 Jan 2024 00:00:00 GMT\r\n");

    files.files[kPath] = mirror.file.substr(0, 40);
    files.files[partNotePath(kPath)] = "kept";
    job.running = true;
    RunDownload(job, kUrl, kPath, part);
    EXPECT_EQ(files.files[partNotePath(kPath)], "kept");

    // Without a file name nothing is written beside the file, nor for a
    // reply that does not say how long the file is.
    files.files.clear();
    job.running = true;
    run();
    EXPECT_FALSE(files.exists(partNotePath(kPath)));
    files.files.clear();
    mirror.ignoreRange = true;
    mirror.sendLength = false;
    job.running = true;
    RunDownload(job, kUrl, kPath, part);
    EXPECT_EQ(splitFields(job.progress(), '|').back(), "Completed");
    EXPECT_FALSE(files.exists(partNotePath(kPath)));
}

TEST_F(DownloadEngineTest, AContinuedFileCountsItsBytesOnDiskAndItsSpeedOnThisTransfer) {
    // 150000 of 200000 bytes on disk; the rest comes in two pieces, ten
    // seconds apart, after the overlap.
    mirror.file = bytes(200000);
    files.files[kPath] = mirror.file.substr(0, 150000);
    constexpr std::uint64_t kFrom = 150000 - kResumeOverlap;
    mirror.pieces = {static_cast<std::size_t>(kResumeOverlap) + 10000};
    std::uint64_t before = 0;  // bytes of the reply delivered before this read
    mirror.afterRead = [&](std::uint64_t now) {
        // The line of the piece before this one, once the worker has it out.
        const std::string percent = formatPercent(kFrom + before, 200000, '.') + "|";
        for (int i = 0; i < 10000 && before > 0 && job.progress().rfind(percent, 0) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen.push_back(job.progress());
        before = now;
        clock.now += 10000;
    };
    const std::string text = run();
    ASSERT_GE(seen.size(), 2u);
    // 10000 new bytes in 10 s: 1000 B/s; 40000 left: 40 s + 1.
    EXPECT_EQ(seen[1], "80.00000000|200000|1000.00 Bytes/sec|41 Sec|Downloading");
    // 50000 new bytes in 20 s.
    EXPECT_EQ(text, "100.00000000|200000|2.44 KB/sec|1 Sec|Completed");
    EXPECT_EQ(files.files[kPath], mirror.file);
}

TEST_F(DownloadEngineTest, FailedWriteEndsTheRun) {
    FullDiskFiles full;
    platform().files = &full;
    mirror.file = bytes(100);
    std::string text = run();
    EXPECT_EQ(text, kErrWrite);
    EXPECT_EQ(mirror.readRequests.size(), 1u);
    EXPECT_FALSE(job.running);
}

// The speed field in bytes per second, and the time-left field in seconds.
double speedOf(const std::string& line) {
    const std::string field = splitFields(line, '|').at(2);
    const double value = std::stod(field);
    if (field.find("MB/sec") != std::string::npos) return value * 1048576;
    if (field.find("KB/sec") != std::string::npos) return value * 1024;
    return value;
}
std::uint64_t secondsLeftOf(const std::string& line) {
    std::uint64_t seconds = 0, number = 0;
    for (const std::string& word : splitFields(splitFields(line, '|').at(3), ' ')) {
        if (word == "Hrs") seconds += number * 3600;
        else if (word == "Min") seconds += number * 60;
        else if (word == "Sec") seconds += number;
        else number = std::stoull(word);
    }
    return seconds;
}

class StallingLinkTest : public DownloadEngineTest {
protected:
    std::future<void> running;
    void start() {
        running = std::async(std::launch::async, [this] { RunDownload(job, kUrl, kPath); });
    }
    // The next line that differs from before (the worker rebuilds it at its
    // next tick).
    std::string nextLine(const std::string& before) {
        for (int i = 0; i < 10000; ++i) {
            std::string now = job.progress();
            if (now != before) return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the line stayed " << before;
        return before;
    }
    // The run has ended while the link still holds its read: nothing waited
    // for that read.
    void expectEndedWhileHeld() {
        ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(mirror.stalled());
        EXPECT_FALSE(job.running);
    }
    void TearDown() override {
        mirror.release();
        if (running.valid()) running.wait();
        DownloadEngineTest::TearDown();
    }
};

TEST_F(StallingLinkTest, WhileNothingArrivesTheSpeedFallsAndCancelDoesNotWait) {
    // 20000 bytes at once, then nothing: the line of the last block would
    // stand unchanged for as long as the link stalls.
    mirror.file = bytes(100000);
    mirror.pieces = {20000};
    mirror.stallAfter = 20000;
    start();
    mirror.waitUntilStalled();
    std::string line = nextLine(std::string());
    ASSERT_EQ(splitFields(line, '|').at(0), "20.00000000");
    for (std::uint64_t later : {1000, 5000, 20000}) {
        SCOPED_TRACE(later);
        clock.now += later;
        const std::string next = nextLine(line);
        const std::vector<std::string> f = splitFields(next, '|');
        EXPECT_EQ(f[0], "20.00000000");
        EXPECT_EQ(f[4], "Downloading");
        EXPECT_LT(speedOf(next), speedOf(line));
        EXPECT_GT(secondsLeftOf(next), secondsLeftOf(line));
        line = next;
    }
    cancelDownload();
    expectEndedWhileHeld();
    const std::vector<std::string> f = splitFields(job.progress(), '|');
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[4], "Canceled");
    EXPECT_EQ(files.files[kPath], mirror.file.substr(0, 20000));
}

TEST_F(StallingLinkTest, ALinkSilentForTheStallLimitIsABrokenConnection) {
    struct Case {
        const char* name;
        std::optional<std::size_t> stallAfter;  // none: the request itself is never answered
        std::string text;
        std::size_t leftOnDisk;
    } cases[] = {
        {"after some data", 20000, kErrShort, 20000},
        {"before any data", 0, kErrNoData, 0},
        {"no answer to the request", std::nullopt, kErrHostUrl, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshMirror();
        mirror.file = bytes(100000);
        mirror.pieces = {20000};
        files.files.clear();
        job.running = true;
        job.publish("");
        if (c.stallAfter)
            mirror.stallAfter = *c.stallAfter;
        else
            mirror.hold();
        start();
        if (c.stallAfter)
            mirror.waitUntilStalled();
        else
            mirror.waitUntilHeld();
        if (c.leftOnDisk > 0) nextLine(std::string());  // the data is on disk
        clock.now += kStallLimitMs - 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTickMs));
        EXPECT_TRUE(job.running) << "not yet";
        clock.now += 1;
        ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(job.progress(), c.text);
        EXPECT_EQ(files.files[kPath].size(), c.leftOnDisk);
        mirror.release();
        waitForDownloadThreads();
    }
}

TEST_F(DownloadEngineTest, TheTotalMustBeTheStoresSizeOfTheFile) {
    const std::string file = bytes(1000);
    struct Case {
        const char* name;
        std::uint64_t storeSize;
        std::function<void(FakeRangeSource&)> setup;
        std::string text;  // a failure, or "" for a completed download
    } cases[] = {
        {"206 of that size", 1000, [](FakeRangeSource&) {}, ""},
        {"206 of another file", 1200, [](FakeRangeSource&) {}, kErrWrongSize},
        {"200 from the start of that size", 1000, [](FakeRangeSource& m) { m.ignoreRange = true; }, ""},
        {"200 from the start of another length", 999, [](FakeRangeSource& m) { m.ignoreRange = true; },
         kErrWrongSize},
        {"200 without a length, and more data than the size", 999,
         [](FakeRangeSource& m) {
             m.ignoreRange = true;
             m.sendLength = false;
         },
         kErrTooLong},
        {"size not known: the host's length counts", 0, [](FakeRangeSource& m) { m.ignoreRange = true; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshMirror();
        mirror.file = file;
        c.setup(mirror);
        files.files.clear();
        job.expectedSize = c.storeSize;
        job.running = true;
        const std::string text = run();
        if (c.text.empty()) {
            EXPECT_EQ(splitFields(text, '|').back(), "Completed");
            EXPECT_EQ(files.files[kPath], file);
        } else {
            EXPECT_EQ(text, c.text);
            EXPECT_LT(files.files[kPath].size(), file.size());
        }
    }
}

TEST_F(DownloadEngineTest, ReadBlocksFollowTheLink) {
    // A read waits for its whole block, as WinINet's does; available() knows
    // at most 8192 bytes, as Wine's does.
    struct Case {
        const char* name;
        double bytesPerSecond;
    } cases[] = {{"loopback", 1e9}, {"fast line", 50e6}, {"slow line", 40000}, {"very slow line", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshMirror();
        mirror.file = bytes(c.bytesPerSecond > 1e6 ? 16 * kMaxReadBlock : 8192 * 3);
        mirror.availableCap = 8192;
        mirror.linkClock = &clock;
        mirror.linkBytesPerSecond = c.bytesPerSecond;
        std::vector<std::uint64_t> published;  // when each line appeared
        mirror.afterRead = [&](std::uint64_t) { published.push_back(clock.now); };
        files.files.clear();
        job.running = true;
        const std::uint64_t started = clock.now;
        EXPECT_EQ(splitFields(run(), '|').back(), "Completed");
        EXPECT_EQ(files.files[kPath], mirror.file);
        std::size_t largest = 0;
        for (std::size_t r : mirror.readRequests) largest = std::max(largest, r);
        EXPECT_LE(largest, kMaxReadBlock);
        if (c.bytesPerSecond > 1e6) {
            // Large blocks soon: the whole file in few reads.
            EXPECT_EQ(largest, kMaxReadBlock);
            EXPECT_LT(mirror.readRequests.size(), 40u);
        } else {
            // Every poll of the window (500 ms) finds a newer line.
            std::uint64_t previous = started;
            for (std::uint64_t t : published) {
                EXPECT_LE(t - previous, 500u);
                previous = t;
            }
        }
    }
}

TEST(DownloadPacing, BlockDoublesOnQuickTurnsAndShrinksToTheLinkOnSlowOnes) {
    EXPECT_EQ(nextReadBlock(8192, 0), 16384u);
    EXPECT_EQ(nextReadBlock(8192, 50), 16384u);
    EXPECT_EQ(nextReadBlock(kMaxReadBlock, 1), kMaxReadBlock);
    EXPECT_EQ(nextReadBlock(8192, 120), 8192u);  // about right: kept
    EXPECT_EQ(nextReadBlock(8192, 200), 8192u);
    EXPECT_EQ(nextReadBlock(8192, 400), 2048u);  // a quarter of the target pace
    EXPECT_EQ(nextReadBlock(kMaxReadBlock, 26000), 4032u);
    EXPECT_EQ(nextReadBlock(1, 30000), 1u);  // never below one byte
}

}  // namespace
}  // namespace orvane::test
