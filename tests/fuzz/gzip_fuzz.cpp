// gunzip on any bytes (the store's compressed reply): it never reads or
// writes out of bounds and never gives more than it may; what it takes for a
// whole stream carries a trailer that matches what it gave; and the input
// wrapped as a stream of stored blocks comes back exactly.
#include <string>

#include "base/gzip.h"
#include "fuzz_support.h"
#include "stored_gzip.h"

namespace {

unsigned long trailerValue(const std::string& stream, std::size_t at) {
    unsigned long v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(stream[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t kMax = 1 << 20;

    std::string out = "left over";
    if (orvane::gunzip(in, out, kMax)) {
        FUZZ_CHECK(out.size() <= kMax);
        FUZZ_CHECK(trailerValue(in, in.size() - 8) == orvane::crc32(0, out));
        FUZZ_CHECK(trailerValue(in, in.size() - 4) == (out.size() & 0xFFFFFFFFul));
    } else {
        FUZZ_CHECK(out.empty());
    }

    std::string back;
    FUZZ_CHECK(orvane::gunzip(orvane::test::storedGzip(in), back, kMax) && back == in);
    return 0;
}
