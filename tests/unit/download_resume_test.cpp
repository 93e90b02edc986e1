// Downloads that pick up where they stopped: mirror 2 continuing what mirror
// 1 began, a later start continuing what an earlier one left, the checks that
// make it start over instead, and the room on the disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "download/engine.h"
#include "download/flow.h"
#include "download/part_file.h"
#include "download_flow_fixture.h"

namespace orvane::test {
namespace {

constexpr std::uint64_t kSize = 200000;
const std::string kPart = partFilePath(kTarget);
const std::string kNote = partNotePath(kPart);

// Bytes that differ at every offset within a period that is no power of two,
// so that a continuation at a wrong offset shows.
std::string patterned(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 % 251);
    return s;
}

class DownloadResumeTest : public DownloadFlowTest {
protected:
    void SetUp() override {
        DownloadFlowTest::SetUp();
        catalog().selected.fileSize = uint64ToText(kSize);
        catalog().selected.fileSizeText = shellByteSize(kSize);
        transport.reply("/orvanegetfile.asp", "ok|tolstd-ember|ember.zip|200000|F123");
        mirror.file = patterned(kSize);
        mirror.etag = "\"e1\"";
    }
    // The note a start of this file keeps, as mirror 1's first reply gave it.
    static PartIdentity note() {
        PartIdentity p;
        p.productId = "tolstd-ember";
        p.fileName = "ember.zip";
        p.version = "2.1";
        p.size = kSize;
        p.url = kMirror1 + "F123";
        p.etag = "\"e1\"";
        return p;
    }
    // What a start that ended (Exit, a killed program) left: the first n
    // bytes and the note.
    void leavePart(std::uint64_t n, const PartIdentity& kept = note()) {
        files.files[kPart] = mirror.file.substr(0, n);
        files.files[kNote] = formatPartNote(kept);
    }
    std::string status() { return ui.text(kMain, IDC_FILE_STATUS); }
    void expectWholeFile() {
        EXPECT_EQ(files.files[kTarget], mirror.file);
        EXPECT_TRUE(files.exists(kTarget + ".cfg"));
        EXPECT_FALSE(files.exists(kPart));
        EXPECT_FALSE(files.exists(kNote));
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(ui.opened.size(), 1u);
    }
};

TEST_F(DownloadResumeTest, MirrorTwoContinuesWhereMirrorOneStopped) {
    mirror.beforeOpen = [](FakeRangeSource& m, const std::string& url) {
        m.cutAfter = startsWith(url, kMirror1) ? std::optional<std::size_t>(120000) : std::nullopt;
    };
    download();
    tickAfterWorker();  // mirror 1 broke off after 60 %: the retry starts at once
    EXPECT_EQ(downloads().downloadMode, 1);
    // Meanwhile the part is kept with its note, naming mirror 1's reply.
    PartIdentity kept;
    ASSERT_TRUE(parsePartNote(files.files[kNote], kept));
    EXPECT_EQ(kept.url, kMirror1 + "F123");
    EXPECT_EQ(kept.etag, "\"e1\"");
    tickUntilEnd();
    EXPECT_EQ(mirror.urls, (std::vector<std::string>{kMirror1 + "F123", kMirror2 + "F123"}));
    EXPECT_EQ(mirror.offsets, (std::vector<std::uint64_t>{0, 120000 - kResumeOverlap}));
    expectWholeFile();
    EXPECT_EQ(transport.count("/orvanegetfile.asp"), 1);
}

TEST_F(DownloadResumeTest, ALaterStartContinuesWhatFailedOnBothMirrors) {
    // Mirror 1 breaks off at 120000 bytes, mirror 2 after 100000 more of its
    // reply (which began 64 KiB before the end of the part).
    mirror.beforeOpen = [](FakeRangeSource& m, const std::string& url) {
        m.cutAfter = startsWith(url, kMirror1) ? 120000 : 100000;
    };
    download();
    tickUntilEnd();
    const std::uint64_t have = 120000 - kResumeOverlap + 100000;
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, kFailedError);
    EXPECT_EQ(files.files[kPart], mirror.file.substr(0, have));
    EXPECT_EQ(status(), "File: ember.zip\r\nFile Size: " + shellByteSize(kSize) +
                            "\r\nAvailable Version: 2.1\r\nStatus: Incomplete (" + shellByteSize(have) + " of " +
                            shellByteSize(kSize) + "), can be resumed");
    EXPECT_FALSE(ui.enabled(kMain, IDC_OPEN_FILE));
    EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));

    // The next Download File (nothing under the file's name: no question)
    // asks mirror 1 from before the end of the part.
    mirror.beforeOpen = nullptr;
    mirror.cutAfter.reset();
    mirror.offsets.clear();
    ui.boxes.clear();
    download();
    tickUntilEnd();
    EXPECT_EQ(mirror.offsets, std::vector<std::uint64_t>{have - kResumeOverlap});
    expectWholeFile();
}

TEST_F(DownloadResumeTest, ALaterStartContinuesOnlyTheSameFile) {
    constexpr std::uint64_t kHave = 100000, kFrom = kHave - kResumeOverlap;
    const auto with = [](std::function<void(PartIdentity&)> change) {
        PartIdentity p = note();
        change(p);
        return p;
    };
    struct Case {
        const char* name;
        std::function<void()> leave;
        std::vector<std::uint64_t> offsets;
    } cases[] = {
        {"the same file", [&] { leavePart(kHave); }, {kFrom}},
        // Told by the store: the part is not asked about at all.
        {"another version", [&] { leavePart(kHave, with([](PartIdentity& p) { p.version = "2.0"; })); }, {0}},
        {"another size", [&] { leavePart(kHave, with([](PartIdentity& p) { p.size = 150000; })); }, {0}},
        {"another product", [&] { leavePart(kHave, with([](PartIdentity& p) { p.productId = "tolstd-ash"; })); },
         {0}},
        {"no note", [&] {
             leavePart(kHave);
             files.files.erase(kNote);
         },
         {0}},
        {"a note that names nothing", [&] {
             leavePart(kHave);
             files.files[kNote] = "orvaneproductid=tolstd-ember\r\nfilename=ember.zip\r\nsize=x\r\n";
         },
         {0}},
        {"a part longer than the file", [&] {
             leavePart(kHave);
             files.files[kPart] = mirror.file + "!";
         },
         {0}},
        // Told by the mirror, or by the bytes it sends again.
        {"the mirror's file changed (its ETag)",
         [&] { leavePart(kHave, with([](PartIdentity& p) { p.etag = "\"e0\""; })); }, {kFrom, 0}},
        {"the end of the part corrupted", [&] {
             leavePart(kHave);
             files.files[kPart][kHave - 1] ^= 0x55;
         },
         {kFrom, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files = FakeFiles();
        mirror.offsets.clear();
        ui.boxes.clear();
        ui.opened.clear();
        c.leave();
        download();
        tickUntilEnd();
        EXPECT_EQ(mirror.offsets, c.offsets);
        expectWholeFile();
    }
}

TEST_F(DownloadResumeTest, CancelDiscardsThePartAndItsNote) {
    leavePart(100000);
    mirror.hold();
    download();
    mirror.waitUntilHeld();
    cancelDownload();
    mirror.release();
    tickUntilEnd();
    EXPECT_EQ(ui.text(kMain, IDC_PROGRESS_TEXT), "Download Canceled");
    EXPECT_FALSE(files.exists(kPart));
    EXPECT_FALSE(files.exists(kNote));
    EXPECT_NE(status().find("Status: Not Downloaded"), std::string::npos);
}

TEST_F(DownloadResumeTest, WhatIsStillToComeMustFitOnTheDrive) {
    const std::string noRoom = "There is not enough free disk space to download this file: it needs " +
                               shellByteSize(kSize) + " more in " + kFolder + " and the drive has " +
                               shellByteSize(50000) + " free. Please make room there and try again.";
    struct Case {
        const char* name;
        std::int64_t free;
        std::uint64_t onDisk;
        bool starts;
    } cases[] = {
        {"not enough for the file", 50000, 0, false},
        {"enough for what the part lacks", 50000, 160000, true},
        {"just enough", static_cast<std::int64_t>(kSize), 0, true},
        {"free space not known", -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files = FakeFiles();
        files.freeBytes = c.free;
        if (c.onDisk > 0) leavePart(c.onDisk);
        transport.requests.clear();
        mirror.urls.clear();
        ui.boxes.clear();
        ui.opened.clear();
        download();
        EXPECT_EQ(files.freeSpaceAsked, std::vector<std::string>{kFolder});
        if (c.starts) {
            tickUntilEnd();
            expectWholeFile();
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].text, noRoom);
            EXPECT_EQ(ui.boxes[0].caption, "<null>");
            EXPECT_EQ(ui.boxes[0].style, 0x30u);
            EXPECT_EQ(ui.boxes[0].owner, kMain);
            // Nothing is started: neither the store nor a mirror is asked.
            EXPECT_EQ(transport.count("/orvanegetfile.asp"), 0);
            EXPECT_TRUE(mirror.urls.empty());
            EXPECT_FALSE(timerRunning());
            EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
            EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
        }
    }
}

TEST_F(DownloadResumeTest, ARetryThatNoLongerFitsKeepsThePart) {
    mirror.cutAfter = 120000;
    download();
    waitForWorker();
    files.freeBytes = 10000;  // the drive filled up meanwhile
    downloadTick();           // mirror 1 failed: the retry does not fit
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("it needs " + shellByteSize(80000) + " more in " + kFolder),
              std::string::npos);
    EXPECT_EQ(mirror.urls, std::vector<std::string>{kMirror1 + "F123"});
    EXPECT_FALSE(timerRunning());
    EXPECT_TRUE(ui.enabled(kMain, IDC_PRODUCT_LIST));
    EXPECT_TRUE(ui.enabled(kMain, IDC_DOWNLOAD));
    EXPECT_FALSE(ui.enabled(kMain, IDC_CANCEL_DOWNLOAD));
    EXPECT_EQ(files.files[kPart], mirror.file.substr(0, 120000));
    EXPECT_NE(status().find("Status: Incomplete"), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
