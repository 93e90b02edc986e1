// Reading a gzip stream (a store reply sent with Content-Encoding: gzip).
// The program decodes it itself instead of letting WinINet do it: WinINet's
// decoding hides the compressed length and takes a stream that breaks off for
// a whole one, and a cut catalogue must never be read as the store's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Decodes one whole gzip member (RFC 1952 around RFC 1951 deflate data) into
// out. False, with out emptied, unless the stream is complete and checks out:
// the header is well formed, the deflate data ends, the trailer's CRC-32 and
// length match what was decoded, and nothing but the member was given. A
// stream that would decode to more than maxOut bytes is refused too (a small
// reply that unpacks to gigabytes).
bool gunzip(std::string_view in, std::string& out, std::size_t maxOut);

// The CRC-32 of gzip and zip (polynomial 0xEDB88320), continued from crc.
unsigned long crc32(unsigned long crc, std::string_view bytes);

}  // namespace orvane
