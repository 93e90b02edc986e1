// A gzip stream of stored (uncompressed) deflate blocks of at most 65535
// bytes: any bytes as a whole, valid stream, for the decoder's tests.
#pragma once

#include <string>

#include "base/gzip.h"

namespace orvane::test {

inline std::string storedGzip(const std::string& plain) {
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    std::size_t at = 0;
    do {
        const std::size_t n = plain.size() - at < 65535 ? plain.size() - at : 65535;
        out += static_cast<char>(at + n == plain.size() ? 1 : 0);
        for (unsigned v : {static_cast<unsigned>(n), static_cast<unsigned>(~n & 0xFFFF)}) {
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>(v >> 8);
        }
        out.append(plain, at, n);
        at += n;
    } while (at < plain.size());
    for (unsigned long v : {crc32(0, plain), static_cast<unsigned long>(plain.size())})
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace orvane::test
