#include "download/flow.h"

#include <cstdint>
#include <vector>

#include "account/session.h"
#include "base/secret_body.h"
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
// not begin with one, or when the number does not fit 64 bits. With whole
// set, 0 also when anything but digits follows them.
std::uint64_t leadingDecimal(const std::string& text, bool whole = false) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return whole ? 0 : value;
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

// What the job wrote: the part file of the chosen file's path when it
// started, even when the file box or the panel shows another file by now. The
// file under the target's name (an earlier download) is never touched.
void removePartFile(const std::string& target) {
    if (target.empty()) return;
    const std::string part = partFilePath(target);
    if (platform().files->exists(part)) platform().files->remove(part);
}

// The download is over: the list, the file box and Download File are the
// user's again.
void endDownload(DownloadHost& host) {
    DownloadsState& d = downloads();
    host.stopPolling();
    d.underway = false;
    d.cancelRequested = false;
    host.lockProductChoice(false);
}

// The user's cancel, however the transfer itself ended.
void endCanceled(DownloadHost& host) {
    endDownload(host);
    host.showCanceled();
    removePartFile(downloads().job.jobPath);
    host.refreshFileStatus();
}

}  // namespace

bool downloadUnderway() { return downloads().underway; }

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
        SecretBody body;
        body.add("vid=").add(identity.vendorId).add("&vpwd=").add(identity.vendorPassword);
        body.add("&login=").raw(s.email).add("&password=").raw(s.password).add("&pid=").raw(pid);
        body.add(store().versionSuffix);
        StoreRequest request;
        request.setSecure(true);
        request.setUrl(storeUrl("/orvanegetfile.asp"));
        request.body = body.take();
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

    // The record of an earlier download stays with its file until the new
    // file takes its place: a download that fails or is cancelled loses
    // neither.

    if (first) {
        d.cancelRequested = false;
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

    // The store's size of the file, when it is a decimal number: the mirror
    // must serve exactly that many bytes. Otherwise it is unknown (0) and the
    // mirror's own length decides.
    const std::uint64_t expected = leadingDecimal(chosen.fileSize, true);

    const int started = StartDownload(folder, url, chosen.files, expected, chosen.productId);
    if (started == kDownloadStarted) {
        // A finish left over from an earlier download must not be taken for
        // this one's.
        d.completedSeen = false;
        d.job.product = chosen;
        d.jobMultiFile = multi;
        d.underway = true;
        host.lockProductChoice(true);
        host.startPolling();
    } else {
        // On the retry the list was locked by the first start; left so, the
        // user could never choose anything again. What the first attempt
        // left goes; Download File is usable again and Cancel not.
        if (started != kDownloadAlreadyRunning) removePartFile(folder + chosen.files);
        endDownload(host);
        host.showError(kStartError);
        host.showFailed();
        host.refreshFileStatus();
    }
}

void pollDownload(DownloadHost& host) {
    DownloadsState& d = downloads();
    char buffer[kProgressBufferSize];
    const bool running = GetDownloadProgress(buffer);
    const std::vector<std::string> fields = splitFields(buffer, '|');

    if (fields.size() == 1) {
        // A failure after the user's Cancel is the cancel: never a retry.
        if (d.cancelRequested) {
            endCanceled(host);
            return;
        }
        host.stopPolling();
        if (d.downloadMode == 0) {
            d.downloadMode = 1;
            startDownloadFlow(d.job.product, d.jobMultiFile, host);
            return;
        }
        d.downloadMode = 2;
        // What a failed transfer left is not the product file.
        removePartFile(d.job.jobPath);
        endDownload(host);
        host.showError(kFailedError);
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
            // The size of the file being fetched, whatever the panel shows now.
            host.showProgress(static_cast<int>(percent > 100 ? 100 : percent),
                              "Remaining: " + fields[3] + " (" + formatByteSize(uint64ToText(amount)) + " of " +
                                  d.job.product.fileSizeText + ") " + fields[2]);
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
        endDownload(host);
        host.showFinished();
        host.refreshFileStatus();
        host.openFile(d.job.jobPath);
    } else if (status == "Canceled" || (status == "Completed" && d.cancelRequested)) {
        endCanceled(host);
    } else if (status == "Completed") {
        // The record belongs to the file this job wrote (its path is the
        // product folder and the file name chosen at the start), whatever a
        // logout or a list refresh has put into the panel since. The file
        // gets its name only now, after its record.
        if (!placeDownloadedFile(d.job.product, d.job.jobPath)) {
            // The file it replaces is in use: that one and its record stay.
            endDownload(host);
            host.showError(kStartError);
            host.showFailed();
            host.refreshFileStatus();
            return;
        }
        host.showCompleted();
        d.completedSeen = true;
        d.downloadMode = 0;
    }
}

void cancelDownload() {
    downloads().job.cancel();
    downloads().cancelRequested = true;
}

}  // namespace orvane
