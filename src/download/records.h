// Download records beside each product file, and the file status text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/selected.h"
#include "platform/byte_size.h"

namespace orvane {

// downloadFolder + "\OrvanePurchase\" + vendorId + "\".
std::string productFolder();
// Writes the five-line record of a downloaded file (the product's files field
// holds the file's name) beside it, as the file's path + ".cfg".
void writeDownloadRecord(const SelectedProduct& product, const std::string& filePath);

// Gives a completed download (in its part file) the target's name: writes its
// record, then renames the part file over the target in one step, and the
// part file's note goes. Only a part file of the store's size (storeSize; 0
// when the store gave none) is taken. When it is of another size or the target
// cannot be replaced (it is in use), the earlier record is put back and the
// part file removed, so the earlier file and its record stay exactly as they
// were. Returns whether the file now has its name.
bool placeDownloadedFile(const SelectedProduct& product, const std::string& target, std::uint64_t storeSize);

// What the file status line says of a chosen file.
struct FileStatus {
    std::string path;          // the file's path in the product folder
    std::string text;          // the status text
    bool openEnabled = false;  // a record or the whole file is there: Open Downloaded File may be used
};

// The status of the file named by chosen.files. For a product with several
// files, the chosen file's size and size text are taken from its entry. A
// download of the file that a start can continue (resumableLength) is told
// in one status line of its own; it opens nothing. A
// name that is not a plain file name is reported as not downloadable, with no
// path and nothing to open.
FileStatus fileStatus(SelectedProduct& chosen, bool multiFile, const std::vector<FileEntry>& entries);

}  // namespace orvane
