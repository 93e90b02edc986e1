/*
 * Reads the leading number as strtoll does ("12abc" gives 12) and passes it to the platform UI's
 * size formatting; a text with no leading number gives an empty text.
 */
#include "platform/byte_size.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

namespace orvane {

std::string formatByteSize(const std::string& bytes) {
    const char* start = bytes.c_str();
    char* end = nullptr;
    const long long count = std::strtoll(start, &end, 0);
    if (end == start) return {};
    return platform().ui->formatByteSize(static_cast<std::int64_t>(count));
}

}  // namespace orvane
