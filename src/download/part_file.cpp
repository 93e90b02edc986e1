/*
 * Decides whether a part file left by an earlier download may be continued. storeFileOf describes
 * the file as the store does, formatPartNote writes that identity beside the part file and
 * parsePartNote reads it back. resumableLength compares the note with the store's description
 * through sameStoreFile and checks the part's length. clearUnresumablePart then removes the part
 * and its note through discardPartFile when nothing can be continued. All disk access goes through
 * platform().files, which resumableLength and discardPartFile dereference without a check.
 */
#include "download/part_file.h"

#include <vector>

#include "base/text.h"
#include "platform/platform.h"

namespace orvane {

namespace {

// The note is ours, but it lies on the customer's disk where anything may
// change it: it is read by key, and a line end inside a value (a store's
// version text can hold one) is written as a blank so that every value stays
// on its own line.
std::string noteValue(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

bool parseSize(const std::string& text, std::uint64_t& value) {
    // UINT64_MAX has 20 digits, so longer text can never fit; an empty text is no number.
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Keeps v * 10 + digit within UINT64_MAX. For example, with "18446744073709551616" the
        // last step has v = 1844674407370955161 and digit 6, and (UINT64_MAX - 6) / 10 =
        // 1844674407370955160, so the text is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

}  // namespace

std::uint64_t storeFileSize(const std::string& sizeText) {
    std::uint64_t size = 0;
    // Any text that is not a decimal number gives 0, which resumableLength treats as no known size
    // and so skips its length check.
    return parseSize(sizeText, size) ? size : 0;
}

PartIdentity storeFileOf(const SelectedProduct& product) {
    PartIdentity file;
    file.productId = product.productId;
    file.fileName = product.files;
    file.version = product.availableVersion;
    file.size = storeFileSize(product.fileSize);
    return file;
}

std::string partFilePath(const std::string& target) { return target + kPartFileSuffix; }

std::string partNotePath(const std::string& part) { return part + ".resume"; }

std::string formatPartNote(const PartIdentity& p) {
    return "orvaneproductid=" + noteValue(p.productId) + "\r\n" + "filename=" + noteValue(p.fileName) + "\r\n" +
           "version=" + noteValue(p.version) + "\r\n" + "size=" + uint64ToText(p.size) + "\r\n" + "url=" +
           noteValue(p.url) + "\r\n" + "etag=" + noteValue(p.etag) + "\r\n" + "lastmodified=" +
           noteValue(p.lastModified) + "\r\n";
}

bool parsePartNote(const std::string& text, PartIdentity& part) {
    PartIdentity p;
    bool product = false, name = false, version = false, size = false;
    for (const std::string& raw : splitFields(text, '\n')) {
        std::string line = raw;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t equals = line.find('=');
        // Lines without '=' are skipped rather than rejecting the note.
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        // The first line of a key counts.
        if (key == "orvaneproductid" && !product) {
            p.productId = value;
            product = true;
        } else if (key == "filename" && !name) {
            p.fileName = value;
            name = true;
        } else if (key == "version" && !version) {
            p.version = value;
            version = true;
        } else if (key == "size" && !size) {
            // A malformed size rejects the whole note, not just that line.
            if (!parseSize(value, p.size)) return false;
            size = true;
        } else if (key == "url" && p.url.empty()) {
            p.url = value;
        } else if (key == "etag" && p.etag.empty()) {
            p.etag = value;
        } else if (key == "lastmodified" && p.lastModified.empty()) {
            p.lastModified = value;
        }
    }
    // The validators are not required, so a note without them still identifies the file.
    if (!product || !name || !version || !size) return false;
    part = p;
    return true;
}

bool sameStoreFile(const PartIdentity& a, const PartIdentity& b) {
    return a.productId == b.productId && a.fileName == b.fileName && a.version == b.version && a.size == b.size;
}

bool validatorsDiffer(const PartIdentity& kept, const std::string& url, const std::string& etag,
                      const std::string& lastModified) {
    // With no kept address, or a reply from another address, there is nothing to compare, so no
    // change is claimed.
    if (kept.url.empty() || kept.url != url) return false;
    // For example, kept ETag "a" against reply "b" differs; if either is empty, only Last-Modified
    // can decide.
    if (!kept.etag.empty() && !etag.empty() && kept.etag != etag) return true;
    return !kept.lastModified.empty() && !lastModified.empty() && kept.lastModified != lastModified;
}

std::uint64_t resumableLength(const std::string& target, const PartIdentity& file, PartIdentity& kept) {
    Files& files = *platform().files;
    const std::string part = partFilePath(target);
    const std::int64_t length = files.size(part);
    // An empty part, or a negative size from the files layer, leaves nothing to continue.
    if (length <= 0) return 0;
    std::string text;
    PartIdentity note;
    if (!files.readText(partNotePath(part), text) || !parsePartNote(text, note)) return 0;
    // A part of another product, file, version or size (a new release) is not
    // this file's beginning, nor is a part longer than the store's size of it.
    if (!sameStoreFile(note, file)) return 0;
    // A store size of 0 means the size is unknown, so any length passes this check.
    if (file.size > 0 && static_cast<std::uint64_t>(length) > file.size) return 0;
    kept = note;
    return static_cast<std::uint64_t>(length);
}

bool clearUnresumablePart(const std::string& target, const PartIdentity& file) {
    PartIdentity kept;
    // A part that can be continued stays, which counts as success.
    if (resumableLength(target, file, kept) > 0) return true;
    return discardPartFile(target);
}

bool discardPartFile(const std::string& target) {
    Files& files = *platform().files;
    const std::string part = partFilePath(target);
    // Both removals run, so the note goes even when the part file stays.
    const bool partGone = files.remove(part);
    const bool noteGone = files.remove(partNotePath(part));
    return partGone && noteGone;
}

}  // namespace orvane
