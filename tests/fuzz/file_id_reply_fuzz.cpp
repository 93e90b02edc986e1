// The file-id reply: any bytes as the store's answer to the file-id request
// of a download (requestFileId and the flow that reads it). Either the flow
// refuses with its message and no mirror is asked, or mirror 1 is asked for
// a file id of plain characters only.
#include <string>

#include "account/session.h"
#include "download/download_state.h"
#include "download/flow.h"
#include "download_host.h"
#include "fake_range_source.h"

namespace {

bool plainId(const std::string& id) {
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.'))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const bool multi = in.flag();
    orvane::fuzz::CheckingHost host;
    host.fileEntry = in.byte() % 5;
    const std::string reply = in.rest();

    orvane::fuzz::Ports ports;
    orvane::test::FakeRangeSource mirror;
    mirror.openResult = 3;  // the transfer itself is not this target's
    orvane::platform().ranges = &mirror;
    ports.storeReady();
    orvane::session().email = "demo@orvane.test";
    orvane::session().password = "demopass1";
    orvane::downloads().downloadFolder = "C:\\Downloads";
    ports.transport.reply("/orvanegetfile.asp", reply);

    orvane::SelectedProduct shown;
    shown.productId = "terrain";
    shown.files = "Setup.exe";
    shown.fileSize = "1048576";
    shown.fileSizeText = "1.00 MB";
    orvane::startDownloadFlow(shown, multi, host);
    orvane::DownloadState& job = orvane::downloads().job;
    if (job.worker.joinable()) job.worker.join();

    FUZZ_CHECK(ports.transport.count("/orvanegetfile.asp") == 1);
    FUZZ_CHECK(orvane::downloads().fileReply.size() <= 99);
    if (host.errors > 0 && host.started == 0) FUZZ_CHECK(mirror.urls.empty());
    for (const std::string& url : mirror.urls) {
        const std::string prefix = "/sendfile.php?id=";
        const std::size_t at = url.find(prefix);
        FUZZ_CHECK(at != std::string::npos && plainId(url.substr(at + prefix.size())));
    }
    orvane::platform().ranges = nullptr;
    return 0;
}
