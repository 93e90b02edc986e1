// The form in which earlier versions remembered the password: RC4 under a
// fixed key, written as upper-case hexadecimal. The key ships in every copy,
// so this form hides nothing; it is only read, to carry a login remembered
// by an earlier version over into the protected form (remembered_login.h).
#pragma once

#include <string>

namespace orvane {

inline constexpr const char* kScrambleKey = "Tq8Lw4Rn";

// Two digits per byte of the text (up to its first NUL, at most 1023 bytes).
std::string scramblePassword(const std::string& text);
// Digit pairs from the start in either letter case (a lone last digit is
// ignored); the text up to the first NUL.
std::string unscramblePassword(const std::string& hex);

}  // namespace orvane
