// The part file of a download: the file under way, written beside its target
// until it is whole, and the note kept beside it that tells a later start
// whether the part may be continued.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/selected.h"

namespace orvane {

// A download is written to its part file (the target's path + this), and gets
// the target's name only when it is whole and its record written
// (placeDownloadedFile): a file under the product's own name is always a whole
// one, and a file it replaces stays as it was until then.
inline constexpr const char* kPartFileSuffix = ".tmp";
std::string partFilePath(const std::string& target);
// The note beside a part file (the part file's path + ".resume").
std::string partNotePath(const std::string& part);

// What identifies the file a part file holds the beginning of.
struct PartIdentity {
    // As the store described the file when its download began.
    std::string productId;
    std::string fileName;
    std::string version;     // the available version
    std::uint64_t size = 0;  // the store's size of the file; 0 when it gave none
    // The mirror's own validators from the reply that began the part file,
    // and the address that reply came from (a validator speaks only for the
    // mirror that gave it).
    std::string url;
    std::string etag;
    std::string lastModified;
};

// The store's size of a file from its size text: a decimal number, else 0
// (not known).
std::uint64_t storeFileSize(const std::string& sizeText);
// The chosen file of a product as the store describes it (files holds the
// chosen file's name), without validators.
PartIdentity storeFileOf(const SelectedProduct& product);

// The note's text: one "key=value" line for each field, each ending in CR LF;
// a line end inside a value is written as a blank.
std::string formatPartNote(const PartIdentity& part);
// Reads a note; false when the product id, file name, version or size line is
// missing or the size is no decimal number (such a note identifies nothing).
bool parsePartNote(const std::string& text, PartIdentity& part);

// Whether two identities name the same file as the store described it.
bool sameStoreFile(const PartIdentity& a, const PartIdentity& b);
// Whether a reply's validators show that the file changed since the part was
// begun: the reply came from the address that gave the kept ones, and an ETag
// or a Last-Modified that both carry differs.
bool validatorsDiffer(const PartIdentity& kept, const std::string& url, const std::string& etag,
                      const std::string& lastModified);

// What a start of the download of `file` (to target) can continue: the length
// of the part file, when its note names the same file and the part is not
// longer than the store's size of it; kept then receives the note. 0 when
// there is nothing to continue. Changes nothing on disk.
std::uint64_t resumableLength(const std::string& target, const PartIdentity& file, PartIdentity& kept);

// Before a start of the download of `file`: a part file that cannot be
// continued (resumableLength gives 0) goes, with its note. Returns false when
// one of them is there and cannot be removed.
bool clearUnresumablePart(const std::string& target, const PartIdentity& file);

// Removes the part file of target and its note; false when one stays.
bool discardPartFile(const std::string& target);

}  // namespace orvane
