// The progress text reader: any text as the worker's progress line, with the
// running flag either way and in every download mode, read by the poll timer
// (pollDownload) twice, as two ticks would. The bar is never set outside 0 to
// 100, and a failed or finished run never leaves a worker behind.
#include <string>

#include "account/session.h"
#include "catalog/catalog_state.h"
#include "download/download_state.h"
#include "download/flow.h"
#include "download_host.h"
#include "fake_range_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const bool running = in.flag();
    const int mode = in.byte() % 3;
    const bool completedSeen = in.flag();
    const std::string text = in.rest();

    orvane::fuzz::Ports ports;
    orvane::test::FakeRangeSource mirror;
    mirror.openResult = 3;
    orvane::platform().ranges = &mirror;
    ports.storeReady();
    orvane::session().email = "demo@orvane.test";
    orvane::session().password = "demopass1";
    orvane::downloads().downloadFolder = "C:\\Downloads";
    orvane::catalog().selected.fileSizeText = "1.00 MB";

    orvane::DownloadsState& d = orvane::downloads();
    d.downloadMode = mode;
    d.completedSeen = completedSeen;
    d.fileReply = "ok|skyfall|Setup.exe|1048576|sky-setup";
    d.job.product.productId = "skyfall";
    d.job.product.files = "Setup.exe";
    d.job.product.fileSize = "1048576";
    d.job.jobPath = "C:\\Downloads\\OrvanePurchase\\tolstd\\Setup.exe";
    ports.files.files[d.job.jobPath] = "partial";
    d.job.publish(text);
    d.job.running = running;

    orvane::fuzz::CheckingHost host;
    orvane::pollDownload(host);
    if (d.job.worker.joinable()) d.job.worker.join();
    orvane::pollDownload(host);
    if (d.job.worker.joinable()) d.job.worker.join();
    d.job.running = false;
    orvane::platform().ranges = nullptr;
    return 0;
}
