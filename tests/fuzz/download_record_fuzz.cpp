// The download record: any text as the record beside a product file, read
// by the file status (fileStatus); and a record written for a product with
// any name, id, version and date (writeDownloadRecord), then read back, shows
// the file name, the date and the version written (a line end inside a value
// as a blank: a record line holds one value), the version as a store value is
// shown: drawable, within its bounds.
#include <string>

#include "base/display_text.h"
#include "download/download_state.h"
#include "download/records.h"
#include "fuzz_support.h"
#include "net/store_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const bool readOnly = in.flag();
    const bool multi = in.flag();

    orvane::fuzz::Ports ports;
    ports.storeReady();
    orvane::downloads().downloadFolder = "C:\\Downloads";
    const std::string folder = orvane::productFolder();

    orvane::SelectedProduct p;
    p.files = "Setup.exe";
    p.availableVersion = "2.1";
    p.fileSizeText = "1.00 MB";
    std::vector<orvane::FileEntry> entries{{"Setup.exe", "1048576"}, {"Manual.pdf", "204800"}};

    if (readOnly) {
        if (in.flag()) ports.files.files[folder + "Setup.exe"] = "bytes";
        ports.files.files[folder + "Setup.exe.cfg"] = in.rest();
        const orvane::FileStatus status = orvane::fileStatus(p, multi, entries);
        FUZZ_CHECK(status.openEnabled);
        FUZZ_CHECK(status.text.find("Downloaded on: ") != std::string::npos);
        return 0;
    }

    p.name = in.text();
    p.productId = in.text();
    p.availableVersion = in.text();
    orvane::LocalTime& t = ports.clock.time;
    t.year = static_cast<int>(in.number(2));
    t.month = in.byte();
    t.day = in.byte();
    t.weekday = in.byte();
    t.hour = in.byte();
    t.minute = in.byte();
    t.second = in.byte();
    orvane::writeDownloadRecord(p, folder + "Setup.exe");
    const std::string written = ports.files.files[folder + "Setup.exe.cfg"];

    // A line end inside a value is written as a blank.
    std::string version = p.availableVersion;
    for (char& c : version)
        if (c == '\r' || c == '\n') c = ' ';
    const orvane::FileStatus status = orvane::fileStatus(p, false, entries);
    FUZZ_CHECK(status.openEnabled);
    FUZZ_CHECK(status.text.find("File: Setup.exe\r\n") == 0);
    FUZZ_CHECK(status.text.find("\r\nVersion Downloaded: " + orvane::displayText(version, orvane::kStoreValue) +
                                "\r\nAvailable Version: " +
                                orvane::displayText(p.availableVersion, orvane::kStoreValue)) != std::string::npos);
    FUZZ_CHECK(status.text.find('\0') == std::string::npos);
    // The date line of the record is what the status shows.
    const std::size_t date = written.find("\r\ndate=");
    FUZZ_CHECK(date != std::string::npos);
    const std::size_t dateEnd = written.find("\r\n", date + 7);
    FUZZ_CHECK(status.text.find("Downloaded on: " + written.substr(date + 7, dateEnd - date - 7) + "\r\n") !=
               std::string::npos);
    return 0;
}
