/*
 * Checks gunzip and crc32. Whole streams of every block kind must decode to exactly their plain
 * text. A stream that is cut, altered, followed by extra bytes or larger than the caller's limit
 * must be refused, and the output must be left empty. Fixed byte streams cover fixed codes,
 * dynamic codes and a header carrying a file name. storedGzip builds stored-block streams from
 * plain data at run time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/gzip.h"
#include "stored_gzip.h"

namespace orvane {
namespace {

// Streams made by Python's gzip module (mtime 0): an empty one, a short text
// (fixed codes), catalogue-like rows (dynamic codes) and one with a file name
// in its header.
const std::string kEmpty(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00",
        20);
// Decodes to kShortText.
const std::string kShort(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\x57\xc8\x40\x27\x75\x14\x8a\x4b\xf2"
        "\x8b\x52\x01\xc3\x53\xb0\x18\x1e\x00\x00\x00",
        35);
// Must decode to exactly rowsText(), so changing either one breaks the dynamic-codes case.
const std::string kRows(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x6d\xd5\xbb\x6d\xc3\x30\x18\x45\x61\xd8\x93\x78\x82\x80"
        "\xff\x8b\x12\xeb\x2c\x90\x15\xf2\x30\x52\x25\x0e\x0c\xbb\xc8\xf6\x71\x2a\x09\xbc\x47\x15\x8b\x5b"
        "\x7d\x07\x14\x8f\x3f\xed\xf1\x1d\x5e\xae\x97\x8f\xfb\xfb\xed\xf4\x7d\xff\x7a\x3b\x5f\x4f\xed\xf0"
        "\xfc\x7a\x3b\x7f\x5e\xae\xbf\x8f\xa3\x8d\xa7\x31\x8e\xff\x3b\x9b\x77\xb6\xed\x6c\xb7\xf3\x79\xe7"
        "\xdb\xce\x77\xbb\x98\x77\xb1\xed\x62\xb7\xcb\x79\x97\xdb\x2e\x77\xbb\x9a\x77\xb5\xed\x6a\xb7\xeb"
        "\xf3\xae\x6f\xbb\xbe\xdb\x2d\xf3\x6e\x61\x97\x75\xde\xad\xec\x32\xe6\xdd\x40\x17\x93\x1e\xd6\x10"
        "\xc6\x34\x88\xa1\x8c\x49\x11\x73\xa4\x31\x49\x62\x81\x36\x26\x4d\x2c\x11\xc7\x24\x8a\x15\xea\x98"
        "\x54\xb1\xce\x3c\x92\xc5\x16\xe6\x91\x2e\xb6\x32\x8f\x84\xb1\x81\x3c\x2e\x65\xbc\x21\x8f\x4b\x19"
        "\x37\xe4\x71\xbd\x2b\x8e\x3c\x2e\x65\x3c\x90\xc7\xa5\x8c\x27\xf2\xb8\x94\xf1\x42\x1e\x97\x32\xde"
        "\x99\x47\xca\xf8\xc2\x3c\x52\xc6\x57\xe6\x91\x32\x3e\x90\x27\xa4\x4c\x34\xe4\x09\x29\x13\x86\x3c"
        "\x21\x65\xc2\x91\x27\xf4\x37\x16\xc8\x13\x52\x26\x12\x79\x42\xca\x44\x21\x4f\x48\x99\xe8\xcc\x23"
        "\x65\x62\x61\x1e\x29\x13\x2b\xf3\x48\x99\x18\xc8\x93\x52\x26\x1b\xf2\xa4\x94\x49\x43\x9e\x94\x32"
        "\xe9\xc8\x93\x52\x26\x03\x79\x52\x5f\x98\x44\x9e\x94\x32\x59\xc8\x93\x52\x26\x3b\xf3\x48\x99\x5c"
        "\x98\x47\xca\xe4\xca\x3c\x52\x26\x07\xf2\x94\x94\xa9\x86\x3c\x25\x65\xca\x90\xa7\xa4\x4c\x39\xf2"
        "\x94\x94\xa9\x40\x9e\x92\x32\x95\xc8\x53\xfa\xf8\x17\xf2\x94\x94\xa9\xce\x3c\x52\xa6\x16\xe6\x91"
        "\x32\xb5\x32\x8f\x94\xa9\x21\x3c\x7f\x60\xe4\x4e\x15\x92\x09\x00\x00",
        377);
// Sets the header's file-name flag, so the decoder must skip a zero-terminated name. The
// compressed data that follows is kShort's, and it decodes to kShortText.
const std::string kNamed(
        "\x1f\x8b\x08\x08\x00\x00\x00\x00\x02\xff\x63\x61\x74\x61\x6c\x6f\x67\x75\x65\x2e\x74\x78\x74\x00"
        "\xcb\x48\xcd\xc9\xc9\x57\xc8\x40\x27\x75\x14\x8a\x4b\xf2\x8b\x52\x01\xc3\x53\xb0\x18\x1e\x00\x00"
        "\x00",
        49);

const std::string kShortText = "hello hello hello hello, store";

// Each row starts with byte 0x02 and separates its fields with 0x01. Rows 0 to 9 are 40 bytes and
// rows 10 to 59 are 41 bytes, 2450 in all.
std::string rowsText() {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        char row[96];
        // The literals are split after each \x01 because a following hex digit (C, 1) would
        // otherwise be read into the escape.
        std::snprintf(row, sizeof row, "\x02p%04d\x01Product number %d\x01" "Category %d\x01" "19.99", i, i, i % 7);
        text += row;
    }
    return text;
}

using test::storedGzip;

TEST(Gunzip, DecodesWholeStreams) {
    // 200000 bytes exceeds the 65535 a single stored block can hold, so the stream needs several
    // blocks.
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
    const struct {
        const char* what;
        std::string stream, plain;
    } cases[] = {
        {"empty", kEmpty, ""},
        {"fixed codes", kShort, kShortText},
        {"dynamic codes", kRows, rowsText()},
        {"a file name in the header", kNamed, kShortText},
        {"stored blocks over 64 KiB", storedGzip(big), big},
    };
    for (const auto& c : cases) {
        // Starts non-empty to prove that gunzip replaces the output rather than appending to it.
        std::string out = "left over";
        // The 1 MiB limit is above every plain text here; the largest is 200000 bytes.
        EXPECT_TRUE(gunzip(c.stream, out, 1 << 20)) << c.what;
        EXPECT_EQ(out, c.plain) << c.what;
    }
}

// Whatever breaks a stream, nothing of it is taken: a reply cut anywhere, a
// changed byte, a trailer that does not match, bytes after the stream, more
// than the caller takes.
TEST(Gunzip, RefusesEveryStreamThatIsNotWhole) {
    // Every prefix is refused, from the empty one to the stream missing only its last byte.
    for (std::size_t cut = 0; cut < kRows.size(); ++cut) {
        std::string out;
        EXPECT_FALSE(gunzip(kRows.substr(0, cut), out, 1 << 20)) << "cut at " << cut;
        EXPECT_TRUE(out.empty());
    }
    const auto changed = [](std::string s, std::size_t at) {
        s[at] = static_cast<char>(s[at] ^ 0x20);
        return s;
    };
    // A gzip trailer is CRC then length, 4 little-endian bytes each. So size-6 hits a CRC byte and
    // size-2 a length byte. Byte 2 of kShort is the method field. The 2000 limit is below
    // rowsText's 2450 bytes.
    const struct {
        const char* what;
        std::string stream;
        std::size_t maxOut;
    } cases[] = {
        {"a byte of the data changed", changed(kRows, 60), 1 << 20},
        {"the CRC changed", changed(kRows, kRows.size() - 6), 1 << 20},
        {"the length changed", changed(kRows, kRows.size() - 2), 1 << 20},
        {"a byte after the stream", kRows + "x", 1 << 20},
        {"two streams", kShort + kShort, 1 << 20},
        {"not gzip", "row|row|row|row|row|row|row", 1 << 20},
        {"another method", changed(kShort, 2), 1 << 20},
        {"more than taken", kRows, 2000},
    };
    for (const auto& c : cases) {
        // The output is cleared on refusal as well.
        std::string out = "left over";
        EXPECT_FALSE(gunzip(c.stream, out, c.maxOut)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(Gunzip, Crc32OfAKnownText) {
    // 0xCBF43926 is the standard CRC-32 check value of "123456789".
    EXPECT_EQ(crc32(0, "123456789"), 0xCBF43926ul);
    // Passing an earlier result as the start value continues it, so split input gives the whole
    // text's CRC.
    EXPECT_EQ(crc32(crc32(0, "1234"), "56789"), 0xCBF43926ul);
}

}  // namespace
}  // namespace orvane
