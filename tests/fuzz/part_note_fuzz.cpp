// The note beside a part file: any text as the note, read by a start of the
// download (clearUnresumablePart, resumableLength) and by the file status
// (fileStatus); and a note written for a file of any description, then read
// back, gives that description (a line end inside a value as a blank).
#include <string>

#include "download/download_state.h"
#include "download/part_file.h"
#include "download/records.h"
#include "fuzz_support.h"

namespace {

std::string asWritten(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    orvane::fuzz::Ports ports;
    ports.storeReady();
    orvane::downloads().downloadFolder = "C:\\Downloads";
    const std::string target = orvane::productFolder() + "Setup.exe";
    const std::string part = orvane::partFilePath(target);

    if (in.flag()) {
        orvane::SelectedProduct p;
        p.productId = "tolstd-sky";
        p.files = "Setup.exe";
        p.availableVersion = "2.1";
        p.fileSize = "1048576";
        p.fileSizeText = "1.00 MB";
        const std::size_t have = static_cast<std::size_t>(in.number(3) % (2 << 20));
        ports.files.files[part] = std::string(have, 'p');
        ports.files.files[orvane::partNotePath(part)] = in.rest();
        orvane::PartIdentity kept;
        const std::uint64_t length = orvane::resumableLength(target, orvane::storeFileOf(p), kept);
        // Only a part no longer than the file, of its product, name, version and size.
        FUZZ_CHECK(length == 0 || (length == have && length <= 1048576 && kept.productId == p.productId &&
                                   kept.fileName == p.files && kept.version == p.availableVersion &&
                                   kept.size == 1048576));
        const orvane::FileStatus status = orvane::fileStatus(p, false, {});
        FUZZ_CHECK(!status.openEnabled);
        FUZZ_CHECK((status.text.find("Status: Incomplete (") != std::string::npos) == (length > 0));
        FUZZ_CHECK(orvane::clearUnresumablePart(target, orvane::storeFileOf(p)));
        FUZZ_CHECK(ports.files.exists(part) == (length > 0));
        return 0;
    }

    orvane::PartIdentity written;
    written.productId = in.text();
    written.fileName = in.text();
    written.version = in.text();
    written.size = in.number(8);
    written.url = in.text();
    written.etag = in.text();
    written.lastModified = in.text();
    orvane::PartIdentity read;
    FUZZ_CHECK(orvane::parsePartNote(orvane::formatPartNote(written), read));
    FUZZ_CHECK(read.productId == asWritten(written.productId));
    FUZZ_CHECK(read.fileName == asWritten(written.fileName));
    FUZZ_CHECK(read.version == asWritten(written.version));
    FUZZ_CHECK(read.size == written.size);
    FUZZ_CHECK(read.url == asWritten(written.url));
    FUZZ_CHECK(read.etag == asWritten(written.etag));
    FUZZ_CHECK(read.lastModified == asWritten(written.lastModified));
    return 0;
}
