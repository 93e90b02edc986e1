#include "download/records.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/display_text.h"
#include "base/file_name.h"
#include "download/download_state.h"
#include "download/job.h"
#include "download/part_file.h"
#include "platform/diag_log.h"
#include "platform/platform.h"
#include "net/store_state.h"
#include "base/text.h"

namespace orvane {

namespace {

std::string recordPath(const std::string& filePath) { return filePath + ".cfg"; }

// The record's date: "Wed Jan 02 02:03:55 1980", English whatever the locale.
std::string recordDate(const LocalTime& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = t.weekday >= 0 && t.weekday < 7 ? kDays[t.weekday] : "???";
    const char* month = t.month >= 1 && t.month <= 12 ? kMonths[t.month - 1] : "???";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d %04d", day, month, t.day, t.hour, t.minute,
                  t.second, t.year);
    return buffer;
}

// A value as one record line: a line end inside it (a store's name or
// version can hold one) is written as a blank, so that every value stays on
// its own line and the reader finds the file name, date and version where
// they belong.
std::string lineValue(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// The record's lines without their line ends (CR LF, or LF alone).
std::vector<std::string> recordLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The value of record line n (from 1): the text after its first "="; empty
// for a missing line or a line without "=".
std::string recordValue(const std::vector<std::string>& lines, std::size_t n) {
    if (n == 0 || n > lines.size()) return {};
    const std::string& line = lines[n - 1];
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

}  // namespace

std::string productFolder() {
    return downloads().downloadFolder + "\\OrvanePurchase\\" + store().identity.vendorId + "\\";
}

void writeDownloadRecord(const SelectedProduct& p, const std::string& filePath) {
    if (!isSafeFileName(p.files)) return;
    const std::string text = "orvaneproduct=" + lineValue(p.name) + "\r\n" + "orvaneproductid=" +
                             lineValue(p.productId) + "\r\n" + "filename=" + lineValue(p.files) + "\r\n" + "date=" +
                             recordDate(platform().clock->localTime()) + "\r\n" + "version=" +
                             lineValue(p.availableVersion) + "\r\n";
    // A record that cannot be written is simply missing; nothing is shown.
    if (!platform().files->writeText(recordPath(filePath), text))
        logEvent(LogEvent::Failure, {{"where", "download-record"}, {"what", "the record of " + p.files + " was not written"}});
}

bool placeDownloadedFile(const SelectedProduct& product, const std::string& target, std::uint64_t storeSize) {
    Files& files = *platform().files;
    const std::string part = partFilePath(target);
    const std::int64_t size = files.size(part);
    if (size < 0 || (storeSize > 0 && static_cast<std::uint64_t>(size) != storeSize)) {
        discardPartFile(target);
        return false;
    }
    const std::string record = recordPath(target);
    std::string earlier;
    const bool hadRecord = files.readText(record, earlier);
    writeDownloadRecord(product, target);
    if (files.rename(part, target)) {
        files.remove(partNotePath(part));
        return true;
    }
    if (hadRecord)
        files.writeText(record, earlier);
    else
        files.remove(record);
    discardPartFile(target);
    return false;
}

namespace {

// The status line of a download that a start can continue: how much of the
// file is on disk, and that it is not the file yet.
std::string resumableStatus(const std::string& target, const SelectedProduct& p) {
    PartIdentity kept;
    const std::uint64_t have = resumableLength(target, storeFileOf(p), kept);
    if (have == 0) return {};
    return "Status: Incomplete (" + formatByteSize(uint64ToText(have)) + " of " + p.fileSizeText +
           "), can be resumed";
}

}  // namespace

FileStatus fileStatus(SelectedProduct& p, bool multiFile, const std::vector<FileEntry>& entries) {
    Files& files = *platform().files;
    FileStatus status;
    // The store's values in the status lines: one line each, drawable (a
    // NUL would hide the lines after it). A file name may be as long as a
    // name can be.
    const auto shownName = [](const std::string& name) { return displayText(name, {kMaxFileNameChars, 1}); };
    const std::string version = displayText(p.availableVersion, kStoreValue);
    if (!isSafeFileName(p.files)) {
        // The name would lead out of the product folder, or is no name at
        // all: nothing on disk is looked at, and nothing can be opened.
        if (!multiFile) status.text = "File: " + shownName(p.files) + "\r\n";
        status.text += "Status: Not Downloadable";
        return status;
    }
    status.path = productFolder() + p.files;
    if (multiFile) {
        for (const FileEntry& entry : entries) {
            if (entry.name == p.files) {
                p.fileSize = entry.size;
                p.fileSizeText = formatByteSize(entry.size);
                break;
            }
        }
    }

    const bool present = files.exists(status.path);
    std::string record;
    const bool haveRecord = files.readText(recordPath(status.path), record);

    const std::string resumable = resumableStatus(status.path, p);
    if (!haveRecord && !present) {
        if (!multiFile) status.text = "File: " + p.files + "\r\n";
        status.text += "File Size: " + p.fileSizeText + "\r\n" + "Available Version: " + version +
                       "\r\n" + (resumable.empty() ? "Status: Not Downloaded" : resumable);
        status.openEnabled = false;
    } else {
        const std::vector<std::string> lines = recordLines(record);
        if (!multiFile) status.text = "File: " + shownName(recordValue(lines, 3)) + "\r\n";
        status.text += "Downloaded on: " + recordValue(lines, 4) + "\r\n" + "Version Downloaded: " +
                       displayText(recordValue(lines, 5), kStoreValue) + "\r\n" + "Available Version: " + version;
        // The file there is an earlier, whole one; the new one is under way.
        if (!resumable.empty()) status.text += "\r\n" + resumable;
        status.openEnabled = true;
    }
    return status;
}

}  // namespace orvane
