// The mirror's reply as the download engine reads it (RunDownload): any
// status, Content-Length, Content-Range, body, cut and arrival in pieces,
// against a local file that may already hold part of the file (its own
// beginning or other bytes). Whatever the mirror says, the bytes already on
// disk are either kept as they were or the file is begun anew; a transfer
// that completes has exactly the total it reports on disk; and from a mirror
// that sends the file's own bytes, what a completed or begun-anew transfer
// leaves is the file's beginning, whatever the local file held before
// (with a 200 reply: from its first byte).
#include <optional>
#include <string>
#include <thread>

#include "download/download_state.h"
#include "base/text.h"
#include "download/engine.h"
#include "fake_range_source.h"
#include "fuzz_support.h"

namespace {

std::uint64_t leadingNumber(const std::string& text) {
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || v > UINT64_MAX / 10 - 9) break;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

const int kStatuses[] = {206, 200, 416, 404, 500, 0, 301, 204};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    orvane::fuzz::Ports ports;
    orvane::test::FakeRangeSource mirror;
    orvane::platform().ranges = &mirror;

    // Up to a little more than twice the overlap that a continued file is
    // asked for again.
    const std::size_t fileSize = static_cast<std::size_t>(in.number(3) % 150000);
    for (std::size_t i = 0; i < fileSize; ++i) mirror.file += static_cast<char>('a' + i * 7 % 26);
    const std::size_t have = fileSize ? static_cast<std::size_t>(in.number(3) % (fileSize + 2)) : in.byte() % 3;
    const bool genuinePrefix = in.flag();
    std::string local = genuinePrefix ? mirror.file.substr(0, have) : std::string(have, '#');

    const std::uint8_t statusChoice = in.byte();
    mirror.status = statusChoice < 8 * 28 ? kStatuses[statusChoice % 8] : static_cast<int>(in.number(2) % 1000);
    mirror.ignoreRange = in.flag();
    mirror.sendLength = in.flag();
    if (in.flag()) mirror.length = in.flag() ? in.number(8) : in.number(2);
    mirror.sendRange = in.flag();
    if (in.flag()) mirror.range = in.text(64);
    const bool ownBytes = !in.flag();
    if (!ownBytes) mirror.body = in.text(1000);
    if (in.flag()) mirror.cutAfter = static_cast<std::size_t>(in.number(2));
    mirror.cutWithError = in.flag();
    for (int n = in.byte() % 4; n > 0; --n) mirror.pieces.push_back(1 + in.byte());

    orvane::DownloadState& job = orvane::downloads().job;
    job.expectedSize = in.flag() ? in.number(2) : fileSize;
    const std::string path = "C:\\Downloads\\OrvanePurchase\\tolstd\\file.bin";
    if (have > 0 || in.flag()) ports.files.files[path] = local;
    job.running = true;
    orvane::RunDownload(job, "http://localhost/sendfile.php?id=file", path);

    FUZZ_CHECK(!job.running.load());
    const std::string& onDisk = ports.files.files[path];
    const bool kept = onDisk.size() >= local.size() && onDisk.compare(0, local.size(), local) == 0;
    const bool fileBeginning = onDisk.size() <= mirror.file.size() && mirror.file.compare(0, onDisk.size(), onDisk) == 0;
    // The file's own bytes where the reply says they are: a 200 reply is the
    // file from its first byte (the fake told to answer 200 to a range sends
    // the bytes from the offset asked for, which no reply can show).
    bool honest = ownBytes;
    for (std::uint64_t offset : mirror.offsets)
        if (offset > 0 && mirror.status == 200 && !mirror.ignoreRange) honest = false;
    if (honest && (!kept || genuinePrefix)) FUZZ_CHECK(fileBeginning);

    const std::vector<std::string> fields = orvane::splitFields(job.progress(), '|');
    if (fields.size() == 5 && fields[4] == "Completed") {
        FUZZ_CHECK(onDisk.size() == leadingNumber(fields[1]));
        if (honest) FUZZ_CHECK(fileBeginning);
    }
    // A reader the engine left inside a call ends on its own; the mirror and
    // the ports on this stack have to outlive it.
    mirror.release();
    while (job.threadsAlive.load() != 0) std::this_thread::yield();
    orvane::platform().ranges = nullptr;
    return 0;
}
