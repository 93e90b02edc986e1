/*
 * Checks the download record written beside each downloaded file and the status text built from
 * it, using fake files, a fake clock and fake window controls. SetUp makes the store ready and
 * fills in the selected product. Each test then writes a record with writeDownloadRecord, or puts
 * files and part files straight into the fake file map, calls refreshFileStatus and reads the
 * status controls. The helpers write a part file and its note the way a resumable download leaves
 * them, and switch the product to its several-file form with one entry chosen in the file box.
 */
#include <string>

#include "main_window_ids.h"
#include "download/part_file.h"
#include "download/records.h"
#include "app/main_view.h"
#include "fakes.h"

namespace orvane::test {
namespace {

constexpr Window kMain = FakeUi::kMain;
// The product folder that records and downloads go to: the download folder set in SetUp, then a
// fixed subfolder, then the vendor's folder, ending in a backslash.
const std::string kFolder = "C:\\Data\\OrvanePurchase\\tolstd\\";

class RecordsTest : public AgentTest {
protected:
    void SetUp() override {
        AgentTest::SetUp();
        makeStoreReady();
        // Every path in these tests starts from this folder, so changing it changes the prefix
        // that kFolder expects.
        downloads().downloadFolder = "C:\\Data";
        catalog().selected.productId = "p1";
        catalog().selected.name = "Sky Pack";
        catalog().selected.files = "setup.exe";
        catalog().selected.availableVersion = "2.1";
        // 1572864 bytes is 1.5 × 1048576, which is why the size text reads 1.50 MB.
        catalog().selected.fileSize = "1572864";
        catalog().selected.fileSizeText = "1.50 MB";
        // Wednesday, 2 January 1980, 02:03:55.
        clock.time = LocalTime{1980, 1, 2, 3, 2, 3, 55};
    }
    // The current text of a main-window control, looked up by control id.
    const std::string& text(int id) { return ui.text(kMain, id); }
    // A part file of `have` bytes of product p1's file `name`, begun for that
    // version and size, with its note.
    void leavePart(const std::string& name, std::size_t have, const std::string& version, std::uint64_t size) {
        // The note records the product, file, version and size the part was begun for; a part
        // begun for a version that is no longer offered is ignored by the status (last case of
        // StatusOfASingleFile).
        PartIdentity note;
        note.productId = "p1";
        note.fileName = name;
        note.version = version;
        note.size = size;
        // The part file lies beside the target at partFilePath, and its note is found from the
        // part's own path, not from the target's.
        files.files[partFilePath(kFolder + name)] = std::string(have, 'p');
        files.files[partNotePath(partFilePath(kFolder + name))] = formatPartNote(note);
    }
    // Several files: A (100 bytes) and B (2048 bytes), with entry `chosen` selected.
    void severalFiles(int chosen) {
        // multiFile moves the status to the second control; fileEntries gives each file's name and
        // its byte count as text.
        catalog().multiFile = true;
        catalog().fileEntries = {{"A", "100"}, {"B", "2048"}};
        // Entry 0 is the prompt, so each entry index is one more than the file's index in
        // fileEntries.
        ui.at(kMain, IDC_FILE_BOX).items = {"Select File...", "A", "B"};
        ui.comboSelect(kMain, IDC_FILE_BOX, chosen);
        // With the prompt chosen (0), the selected file name stays as SetUp left it.
        if (chosen > 0) catalog().selected.files = chosen == 1 ? "A" : "B";
    }
};

// C:\Data, plus the fixed subfolder and the vendor folder, gives kFolder exactly.
TEST_F(RecordsTest, ProductFolderIsPerVendor) { EXPECT_EQ(productFolder(), kFolder); }

TEST_F(RecordsTest, RecordHasFiveLinesEndingInCrLf) {
    // A longer record already on disk must be replaced as a whole; writing over it in place would
    // leave its tail after the fifth line.
    files.files[kFolder + "setup.exe.cfg"] = "an older and much longer record that must go entirely\r\n";
    // The record's path is the target path with .cfg appended.
    writeDownloadRecord(catalog().selected, kFolder + "setup.exe");
    // Five key=value lines in a fixed order, each ending in CR LF; the date comes from the fake
    // clock set in SetUp.
    EXPECT_EQ(files.files[kFolder + "setup.exe.cfg"],
              "orvaneproduct=Sky Pack\r\n"
              "orvaneproductid=p1\r\n"
              "filename=setup.exe\r\n"
              "date=Wed Jan 02 02:03:55 1980\r\n"
              "version=2.1\r\n");
}

// Found by the download record's fuzz target: a name with a line end pushed
// the file name, date and version down a line, so the status showed the
// wrong values.
TEST_F(RecordsTest, LineEndsInsideValuesKeepTheRecordAtFiveLines) {
    // Each CR and each LF becomes one space, so the CR LF in the name gives two spaces and the
    // lone CR after the version gives one trailing space.
    catalog().selected.name = "Sky\r\nPack";
    catalog().selected.productId = "p\n1";
    catalog().selected.availableVersion = "2.1\r";
    writeDownloadRecord(catalog().selected, kFolder + "setup.exe");
    EXPECT_EQ(files.files[kFolder + "setup.exe.cfg"],
              "orvaneproduct=Sky  Pack\r\n"
              "orvaneproductid=p 1\r\n"
              "filename=setup.exe\r\n"
              "date=Wed Jan 02 02:03:55 1980\r\n"
              "version=2.1 \r\n");
    // Reading the record back shows each cleaned value on its own line; the available version
    // comes from the catalogue, not the record, and is shown as it was set.
    refreshFileStatus();
    EXPECT_EQ(text(IDC_FILE_STATUS),
              "File: setup.exe\r\nDownloaded on: Wed Jan 02 02:03:55 1980\r\nVersion Downloaded: 2.1 \r\n"
              "Available Version: 2.1\r");
}

TEST_F(RecordsTest, RecordDateUsesEnglishNamesAndFixedWidths) {
    // LocalTime fields run year, month, day, day of the week counted from Sunday as 0, hour,
    // minute, second, as the four expected dates show.
    struct Case {
        LocalTime time;
        const char* date;
    } cases[] = {
        {{1980, 1, 2, 3, 2, 3, 55}, "Wed Jan 02 02:03:55 1980"},
        {{2024, 12, 31, 2, 23, 59, 9}, "Tue Dec 31 23:59:09 2024"},
        {{2023, 10, 1, 0, 0, 0, 0}, "Sun Oct 01 00:00:00 2023"},
        {{2025, 6, 14, 6, 12, 30, 45}, "Sat Jun 14 12:30:45 2025"},
    };
    // Every case overwrites the same record; the search needs the whole date line between line
    // ends, so a date that is longer or shorter fails.
    for (const Case& c : cases) {
        clock.time = c.time;
        writeDownloadRecord(catalog().selected, kFolder + "setup.exe");
        const std::string& record = files.files[kFolder + "setup.exe.cfg"];
        // Single-digit days and seconds are padded to two digits (01, 09), and day and month names
        // are three-letter English.
        EXPECT_NE(record.find(std::string("\r\ndate=") + c.date + "\r\n"), std::string::npos) << c.date;
    }
}

TEST_F(RecordsTest, RecordThatCannotBeWrittenIsSilentlyMissing) {
    // Locking the path makes the fake file system refuse the write.
    files.locked.insert(kFolder + "setup.exe.cfg");
    writeDownloadRecord(catalog().selected, kFolder + "setup.exe");
    EXPECT_EQ(files.files.count(kFolder + "setup.exe.cfg"), 0u);
    // No message box appears: a failed record write is not reported to the user.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(RecordsTest, StatusOfASingleFile) {
    // A complete record for version 2.1 of setup.exe, shared by every case that has a record.
    const std::string record21 =
        "orvaneproduct=Sky Pack\r\norvaneproductid=p1\r\nfilename=setup.exe\r\n"
        "date=Wed Jan 02 02:03:55 1980\r\nversion=2.1\r\n";
    struct Case {
        const char* what;
        const char* record;  // nullptr: no record
        // file: whether setup.exe itself exists in the product folder.
        bool file;
        const char* available;
        std::string status;
        // openEnabled: the state the Open File button must be left in.
        bool openEnabled;
        const char* partVersion = nullptr;  // a part file of 768 KB, begun for this version
    } cases[] = {
        {"never downloaded", nullptr, false, "2.1",
         "File: setup.exe\r\nFile Size: 1.50 MB\r\nAvailable Version: 2.1\r\nStatus: Not Downloaded", false},
        {"downloaded", record21.c_str(), true, "2.1",
         "File: setup.exe\r\nDownloaded on: Wed Jan 02 02:03:55 1980\r\nVersion Downloaded: 2.1\r\n"
         "Available Version: 2.1",
         true},
        {"newer version available", record21.c_str(), true, "2.2",
         "File: setup.exe\r\nDownloaded on: Wed Jan 02 02:03:55 1980\r\nVersion Downloaded: 2.1\r\n"
         "Available Version: 2.2",
         true},
        {"record without file", record21.c_str(), false, "2.1",
         "File: setup.exe\r\nDownloaded on: Wed Jan 02 02:03:55 1980\r\nVersion Downloaded: 2.1\r\n"
         "Available Version: 2.1",
         true},
        {"file without record", nullptr, true, "2.1",
         "File: \r\nDownloaded on: \r\nVersion Downloaded: \r\nAvailable Version: 2.1", true},
        {"values holding '='", "a=1\r\nb=2\r\nfilename=set=up.exe\r\ndate=d=e\r\nversion=v=2\r\n", true, "2.1",
         "File: set=up.exe\r\nDownloaded on: d=e\r\nVersion Downloaded: v=2\r\nAvailable Version: 2.1", true},
        {"short record, plain line ends, a line without '='", "a=1\nb=2\nno equals sign\n", true, "2.1",
         "File: \r\nDownloaded on: \r\nVersion Downloaded: \r\nAvailable Version: 2.1", true},
        // A download that a start can continue says so, and opens nothing.
        {"part of the file", nullptr, false, "2.1",
         "File: setup.exe\r\nFile Size: 1.50 MB\r\nAvailable Version: 2.1\r\n"
         "Status: Incomplete (768 KB of 1.50 MB), can be resumed",
         false, "2.1"},
        {"part of a newer version beside the downloaded file", record21.c_str(), true, "2.2",
         "File: setup.exe\r\nDownloaded on: Wed Jan 02 02:03:55 1980\r\nVersion Downloaded: 2.1\r\n"
         "Available Version: 2.2\r\nStatus: Incomplete (768 KB of 1.50 MB), can be resumed",
         true, "2.2"},
        {"part of a version no longer offered", nullptr, false, "2.2",
         "File: setup.exe\r\nFile Size: 1.50 MB\r\nAvailable Version: 2.2\r\nStatus: Not Downloaded", false, "2.1"},
    };
    // Each case starts from a fresh agent and lays down only the files it names.
    for (const Case& c : cases) {
        restart();
        catalog().selected.availableVersion = c.available;
        if (c.record) files.files[kFolder + "setup.exe.cfg"] = c.record;
        if (c.file) files.files[kFolder + "setup.exe"] = "data";
        // 786432 bytes of a 1572864-byte file are 768 KB of 1.50 MB, the figures in the Incomplete
        // line.
        if (c.partVersion) leavePart("setup.exe", 786432, c.partVersion, 1572864);
        // The button starts in the opposite of the expected state, so the check proves that
        // refreshFileStatus set it.
        ui.at(kMain, IDC_OPEN_FILE).enabled = !c.openEnabled;
        refreshFileStatus();
        // Rules shown by the cases: a record, even without the file, shows its date and version; a
        // file without a record shows empty fields; a value keeps every '=' after the first; a
        // part is offered for resuming only when begun for the available version; Open File is
        // enabled when the record or the file exists.
        EXPECT_EQ(text(IDC_FILE_STATUS), c.status) << c.what;
        EXPECT_EQ(ui.enabled(kMain, IDC_OPEN_FILE), c.openEnabled) << c.what;
        // The path a later open would use is set in every case.
        EXPECT_EQ(downloads().downloadedFilePath, kFolder + "setup.exe");
        // A single-file product shows the single status control and hides the several-file one.
        EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS));
        EXPECT_FALSE(ui.visible(kMain, IDC_FILE_STATUS_MULTI));
    }
}

TEST_F(RecordsTest, TheStoresValuesInTheStatusAreOneDrawableLineEach) {
    struct Case {
        const char* what;
        std::string files, version;
        std::string status;
    } cases[] = {
        {"a NUL in a name that cannot be used", std::string("setup\0.exe", 10), "2.1",
         "File: setup .exe\r\nStatus: Not Downloadable"},
        {"a name too long to be used", std::string(300, 'n'), "2.1",
         "File: " + std::string(252, 'n') + "...\r\nStatus: Not Downloadable"},
        {"a version with a NUL and a second line", "setup.exe", std::string("2.1\0beta\r\nrc", 12),
         "File: setup.exe\r\nFile Size: 1.50 MB\r\nAvailable Version: 2.1 beta...\r\nStatus: Not Downloaded"},
    };
    for (const Case& c : cases) {
        restart();
        catalog().selected.files = c.files;
        catalog().selected.availableVersion = c.version;
        // A NUL becomes a space. A name too long to use is cut to 252 characters plus '...' and
        // marked Not Downloadable, with no size or version line. A version is cut at its first
        // line end and ends in '...'.
        refreshFileStatus();
        EXPECT_EQ(text(IDC_FILE_STATUS), c.status) << c.what;
    }
}

TEST_F(RecordsTest, WrittenRecordShowsAsDownloaded) {
    writeDownloadRecord(catalog().selected, kFolder + "setup.exe");
    // The file is laid down next to the written record, then the available version moves on, so
    // the status shows both versions.
    files.files[kFolder + "setup.exe"] = "data";
    // A download older than the available version still shows as downloaded, with no Status line.
    catalog().selected.availableVersion = "2.2";
    refreshFileStatus();
    EXPECT_EQ(text(IDC_FILE_STATUS),
              "File: setup.exe\r\nDownloaded on: Wed Jan 02 02:03:55 1980\r\nVersion Downloaded: 2.1\r\n"
              "Available Version: 2.2");
}

TEST_F(RecordsTest, StatusOfAFileOfSeveral) {
    // Entry 2 selects file B, 2048 bytes.
    severalFiles(2);
    // Text planted in the single-file control must survive, because a several-file refresh writes
    // only the several-file control.
    ui.at(kMain, IDC_FILE_STATUS).text = "single line untouched";
    refreshFileStatus();
    // The selected file's size and size text are taken from its entry: 2048 bytes is 2.00 KB.
    EXPECT_EQ(catalog().selected.fileSize, "2048");
    EXPECT_EQ(catalog().selected.fileSizeText, "2.00 KB");
    EXPECT_EQ(downloads().downloadedFilePath, kFolder + "B");
    // The several-file status starts with the size line and has no File line.
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI), "File Size: 2.00 KB\r\nAvailable Version: 2.1\r\nStatus: Not Downloaded");
    EXPECT_EQ(text(IDC_FILE_STATUS), "single line untouched");
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS_MULTI));
    EXPECT_FALSE(ui.visible(kMain, IDC_FILE_STATUS));

    // A record whose product line differs from the product's name still counts, and its date and
    // version are shown as they stand.
    files.files[kFolder + "B.cfg"] = "orvaneproduct=x\r\norvaneproductid=p1\r\nfilename=B\r\ndate=D\r\nversion=1.0\r\n";
    refreshFileStatus();
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI), "Downloaded on: D\r\nVersion Downloaded: 1.0\r\nAvailable Version: 2.1");
    // With a record present, Open File is enabled.
    EXPECT_TRUE(ui.enabled(kMain, IDC_OPEN_FILE));

    files.files.erase(kFolder + "B.cfg");
    // 1024 of 2048 bytes, begun for the available version 2.1, so the download can be resumed.
    leavePart("B", 1024, "2.1", 2048);
    refreshFileStatus();
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI),
              "File Size: 2.00 KB\r\nAvailable Version: 2.1\r\nStatus: Incomplete (1.00 KB of 2.00 KB), can be resumed");
    // A part file alone leaves Open File disabled.
    EXPECT_FALSE(ui.enabled(kMain, IDC_OPEN_FILE));
}

TEST_F(RecordsTest, ADownloadIsPlacedOnlyWhenItHasTheStoresSize) {
    // part is where the download was written before it is placed at the target.
    const std::string target = kFolder + "setup.exe", part = partFilePath(target);
    // The earlier record: after a successful placing, the record must no longer equal this.
    const std::string earlier = "orvaneproduct=Sky Pack\r\nversion=2.0\r\n";
    struct Case {
        const char* name;
        std::size_t size;
        std::uint64_t storeSize;
        bool placed;
    } cases[] = {
        {"the store's size", 100, 100, true},
        {"no size from the store", 100, 0, true},
        {"one byte short", 99, 100, false},
        {"one byte more", 101, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh fake files: an earlier file and record at the target, plus a part
        // and its note waiting.
        files = FakeFiles();
        files.files[target] = "the earlier file";
        files.files[target + ".cfg"] = earlier;
        files.files[part] = std::string(c.size, 'n');
        files.files[partNotePath(part)] = "note";
        // A store size of 0 accepts any length; otherwise the part must have exactly that many
        // bytes, so 99 or 101 bytes against 100 is refused.
        EXPECT_EQ(placeDownloadedFile(catalog().selected, target, c.storeSize), c.placed);
        // When placed, the part's bytes replace the earlier file; when refused, the earlier file
        // stays.
        EXPECT_EQ(files.files[target], c.placed ? std::string(c.size, 'n') : "the earlier file");
        // Placing also rewrites the record; a refusal leaves the earlier record as it was.
        EXPECT_EQ(files.files[target + ".cfg"] == earlier, !c.placed);
        // The part and its note are removed whether or not the file was placed.
        EXPECT_FALSE(files.exists(part));
        EXPECT_FALSE(files.exists(partNotePath(part)));
    }
}

TEST_F(RecordsTest, PromptEntryAsksForAFile) {
    // Entry 0 is the Select File prompt.
    severalFiles(0);
    // downloadedFilePath must stay unchanged while no file is chosen.
    downloads().downloadedFilePath = "kept";
    ui.at(kMain, IDC_FILE_STATUS_MULTI).text = "an older status";
    refreshFileStatus();
    // The older status text is replaced by the prompt line.
    EXPECT_EQ(text(IDC_FILE_STATUS_MULTI), "File Status: Select a File...");
    EXPECT_EQ(downloads().downloadedFilePath, "kept");
    EXPECT_TRUE(ui.visible(kMain, IDC_FILE_STATUS_MULTI));
    EXPECT_FALSE(ui.visible(kMain, IDC_FILE_STATUS));
}

TEST_F(RecordsTest, ProgressLabelResetsWhenThePanelMovedOn) {
    struct Case {
        int panelRow, lastShownRow;
        const char* label;
    } cases[] = {{3, 3, "Download Completed"}, {3, -1, "Download Progress"}, {2, 0, "Download Progress"}};
    for (const Case& c : cases) {
        // The label is set to Completed before each case, so that a reset can be seen.
        ui.at(kMain, IDC_PROGRESS_TEXT).text = "Download Completed";
        windowState().panelRow = c.panelRow;
        catalog().lastShownRow = c.lastShownRow;
        refreshFileStatus();
        EXPECT_EQ(text(IDC_PROGRESS_TEXT), c.label) << c.panelRow << " " << c.lastShownRow;
    }
}

TEST_F(RecordsTest, ByteSizeTextReadsTheCountWithAutomaticBase) {
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"1572864", "1.50 MB"}, {"100", "100 bytes"}, {"0", "0 bytes"},
        {"0x400", "1.00 KB"},   {"010", "8 bytes"},   {" 2048 bytes", "2.00 KB"},
        {"", ""},               {"abc", ""},          {"size", ""},
    };
    // The count is read with an automatic base: 0x400 is hexadecimal 1024 and 010 is octal 8.
    // Leading spaces and trailing text are skipped, and text without a leading number gives an
    // empty result. Counts below 1024 show as whole bytes; larger ones show two decimals with KB
    // or MB.
    for (const Case& c : cases) EXPECT_EQ(formatByteSize(c.bytes), c.text) << '"' << c.bytes << '"';
}

TEST_F(RecordsTest, StatusLineFollowsTheFileCount) {
    // Both values run in turn; only the visibility of the two status controls is checked.
    for (bool several : {true, false}) {
        catalog().multiFile = several;
        showStatusLine();
        EXPECT_EQ(ui.visible(kMain, IDC_FILE_STATUS_MULTI), several);
        EXPECT_EQ(ui.visible(kMain, IDC_FILE_STATUS), !several);
    }
}

}  // namespace
}  // namespace orvane::test
