// The shell's short size text of a byte count ("1.50 MB").
#pragma once

#include <string>

namespace orvane {

// A byte count given as text (read like strtoll with base 0: decimal, 0x
// hexadecimal or 0 octal). A text without a number has no size to show and
// gives an empty text, which is not the same as "0 bytes".
std::string formatByteSize(const std::string& bytes);

}  // namespace orvane
