#include "download/flow.h"

#include <cstdint>
#include <vector>

#include "account/session.h"
#include "base/text.h"
#include "catalog/catalog_state.h"
#include "download/download_state.h"
#include "base/file_name.h"
#include "download/job.h"
#include "download/records.h"
#include "net/store_request.h"
#include "net/store_state.h"
#include "orvane_config.h"
#include "platform/platform.h"

namespace orvane {

namespace {

constexpr const char* kInitError =
    "There was an error initializing the download. Please try again shortly or contact support if you keep "
    "getting this error.";
constexpr const char* kStartError = "Error downloading file. Please contact support if you keep getting this message.";
constexpr const char* kFailedError =
    "Error downloading file. Please try again soon or contact support if you keep getting this error.";

// The leading decimal digits of a text (a size or a total); 0 when it does
// not begin with one, or when the number does not fit 64 bits.
std::uint64_t leadingDecimal(const std::string& text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

// The file id goes into the mirror's address: only letters, digits, "-",
// "_" and "." may, so that no blank, line end or query part reaches the
// mirror's request line. (An empty id is tried, and fails like any transfer.)
bool plainFileId(const std::string& id) {
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool usable(const SessionState& s) { return s.email.size() >= 6 && s.password.size() >= 8; }

// The file that the job wrote: the chosen file's path when it started, even
// when the file box or the panel shows another file by now.
void removeJobFile() {
    const std::string& path = downloads().job.jobPath;
    if (!path.empty() && platform().files->exists(path)) platform().files->remove(path);
}

}  // namespace

int requestFileId(const std::string& pid, DownloadHost& host, std::string& reply) {
    SessionState& s = session();
    reply.clear();
    try {
        if (pid.size() <= 3 || !store().storeReady) return -1;
        if (!usable(s)) {
            // One login dialog at a time: while it is open, Login and Edit
            // Account do not open another, and neither does this.
            if (s.loginDialogOpen == 0) {
                s.loginDialogOpen = 1;
                try {
                    host.askForLogin();
                } catch (...) {
                    s.loginDialogOpen = 0;
                    throw;
                }
                s.loginDialogOpen = 0;
            }
            if (!usable(s)) return -2;
        }
        const StoreIdentity& identity = store().identity;
        const std::string body = "vid=" + identity.vendorId + "&vpwd=" + identity.vendorPassword +
                                 "&login=" + rawValue(s.email) + "&password=" + rawValue(s.password) +
                                 "&pid=" + rawValue(pid) +
                                 store().versionSuffix;
        StoreRequest request;
        request.setSecure(true);
        request.setUrl(storeUrl("/orvanegetfile.asp"));
        request.setBody(body);
        request.perform();
        reply = cutTo(request.reply, 99);
        return request.replyLength;
    } catch (...) {
        reply.clear();
        return 0;
    }
}

void startDownloadFlow(const SelectedProduct& shown, bool multiFile, DownloadHost& host) {
    DownloadsState& d = downloads();
    Files& files = *platform().files;
    // The retry fetches the file that the first attempt was started for, even
    // when the panel shows another product by now (a logout refreshes it).
    const bool first = d.downloadMode == 0;
    const SelectedProduct chosen = first ? shown : d.job.product;
    const bool multi = first ? multiFile : d.jobMultiFile;

    // The name comes from the store and becomes part of a path: anything but
    // a plain name of the product folder is refused before a thing is
    // written or deleted.
    if (!isSafeFileName(chosen.files)) {
        host.showError(kInitError);
        return;
    }

    const std::string purchaseFolder = d.downloadFolder + "\\OrvanePurchase";
    files.createFolder(purchaseFolder);
    files.createFolder(purchaseFolder + "\\" + store().identity.vendorId);
    const std::string folder = productFolder();
    const std::string target = folder + chosen.files;

    if (first && files.exists(target) && !host.askReplaceExisting()) return;

    const std::string record = target + ".cfg";
    if (files.exists(record) && files.size(record) > 0) files.remove(record);

    if (first) {
        std::string pid = chosen.productId;
        if (multi) {
            pid += ':';
            pid += int64ToText(host.chosenFileEntry() - 1);
        }
        requestFileId(pid, host, d.fileReply);
    }

    // "ok", the product reference, the file name, its size and the file id.
    // Anything else (an "Error: ..." that happens to hold four bars too) is
    // the store's refusal, and no mirror is asked.
    const std::vector<std::string> fields = splitFields(d.fileReply, '|');
    if (fields.size() != 5 || fields[0] != "ok" || !plainFileId(fields[4])) {
        host.showError(kInitError);
        return;
    }

    host.showFetching(multi ? chosen.files + "\r\nFile Size: " + chosen.fileSizeText
                            : "File: " + chosen.files + "\r\nFile Size: " + chosen.fileSizeText);

    const std::string url =
        std::string("http://") + (first ? config::mirror1 : config::mirror2) + "/sendfile.php?id=" + fields[4];

    host.showStarting();

    // A size that is not a decimal number leaves the expected size unknown
    // (0): the mirror's own length then decides.
    const std::uint64_t expected = leadingDecimal(chosen.fileSize);

    if (StartDownload(folder, url, chosen.files, expected) == kDownloadStarted) {
        // A finish left over from an earlier download must not be taken for
        // this one's.
        d.completedSeen = false;
        d.job.product = chosen;
        d.jobMultiFile = multi;
        host.lockProductChoice(true);
        host.startPolling();
    } else {
        // On the retry the list was locked by the first start; left so, the
        // user could never choose anything again.
        host.lockProductChoice(false);
        host.showError(kStartError);
    }
}

void pollDownload(DownloadHost& host) {
    DownloadsState& d = downloads();
    char buffer[kProgressBufferSize];
    const bool running = GetDownloadProgress(buffer);
    const std::vector<std::string> fields = splitFields(buffer, '|');

    if (fields.size() == 1) {
        host.stopPolling();
        if (d.downloadMode == 0) {
            d.downloadMode = 1;
            startDownloadFlow(d.job.product, d.jobMultiFile, host);
            return;
        }
        d.downloadMode = 2;
        // What a failed transfer left is not the product file; without its
        // record it would show as downloaded and could be opened.
        removeJobFile();
        host.showError(kFailedError);
        host.lockProductChoice(false);
        host.showFailed();
        host.refreshFileStatus();
        return;
    }

    const std::string status = fields.size() > 4 ? fields[4] : std::string();
    if (running) {
        if (status == "Downloading") {
            const std::uint64_t percent = leadingDecimal(fields[0]);
            // total x percent / 100 without overflowing for large totals.
            const std::uint64_t total = leadingDecimal(fields[1]);
            const std::uint64_t amount = total / 100 * percent + total % 100 * percent / 100;
            host.showProgress(static_cast<int>(percent > 100 ? 100 : percent),
                              "Remaining: " + fields[3] + " (" + formatByteSize(uint64ToText(amount)) + " of " +
                                  catalog().selected.fileSizeText + ") " + fields[2]);
            d.completedSeen = false;
        } else if (status == "Canceled") {
            host.stopPolling();
            host.showCanceled();
            host.refreshFileStatus();
        }
        return;
    }

    if (d.completedSeen) {
        d.completedSeen = false;
        host.stopPolling();
        host.showFinished();
        host.refreshFileStatus();
        host.openFile(d.job.jobPath);
        host.lockProductChoice(false);
    } else if (status == "Canceled") {
        host.stopPolling();
        host.showCanceled();
        removeJobFile();
        host.refreshFileStatus();
        host.lockProductChoice(false);
    } else if (status == "Completed") {
        host.showCompleted();
        // The record belongs to the file this job wrote (its path is the
        // product folder and the file name chosen at the start), whatever a
        // logout or a list refresh has put into the panel since.
        writeDownloadRecord(d.job.product);
        d.completedSeen = true;
        d.downloadMode = 0;
    }
}

void cancelDownload() { downloads().job.running = false; }

}  // namespace orvane
