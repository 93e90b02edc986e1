/*
 * Unpacks a gzip reply into a string no longer than a given limit. gunzip finds where the deflate
 * data starts (headerEnd), reads it through a BitReader, and lets an Inflater write each block
 * into the output. Huffman codes come from build and are read back by decode. The trailer's CRC-32
 * and size are then checked against what was written, and the output is emptied on any failure, so
 * a caller never sees part of a reply.
 */
#include "base/gzip.h"

#include <array>
#include <cstdint>
#include <utility>

namespace orvane {

namespace {

// Bits of the deflate stream, least significant first, as RFC 1951 packs them.
class BitReader {
public:
    explicit BitReader(std::string_view data) : data_(data) {}

    // The next n bits (0..16); false at the end of the data.
    bool bits(int n, std::uint32_t& value) {
        // Whole bytes are loaded above the bits already held, so after any read fewer than 8 bits
        // stay in the buffer. Example: with byte 0xB5 (10110101) loaded, bits(3) gives 101 = 5 and
        // leaves 10110 with count 5.
        while (count_ < n) {
            if (pos_ >= data_.size()) return false;
            buffer_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[pos_++])) << count_;
            count_ += 8;
        }
        value = buffer_ & ((1u << n) - 1);
        buffer_ >>= n;
        count_ -= n;
        return true;
    }
    // Skips to the next byte (before a stored block).
    void align() {
        // The bits dropped here are only the rest of the last byte loaded, since fewer than 8 are
        // ever held, so the next byte read is the first of the stored block.
        buffer_ = 0;
        count_ = 0;
    }
    bool byte(unsigned char& b) {
        if (pos_ >= data_.size()) return false;
        b = static_cast<unsigned char>(data_[pos_++]);
        return true;
    }
    std::size_t position() const { return pos_; }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
    std::uint32_t buffer_ = 0;
    int count_ = 0;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
    std::array<std::uint16_t, kMaxBits + 1> count{};
    std::array<std::uint16_t, 320> symbol{};
};

// Builds the code of the given lengths; false when it is over-subscribed
// (more codes than the lengths allow). An incomplete code is allowed: a
// stream that uses a missing code fails when it is decoded.
bool build(Huffman& h, const std::uint8_t* lengths, int n) {
    h.count.fill(0);
    // count[0] also counts unused symbols, but the loop below starts at length 1 and so ignores
    // them.
    for (int i = 0; i < n; ++i) ++h.count[lengths[i]];
    // left is the number of codes still free at each length. Example: lengths {2,1,3,3} give
    // 2-1=1, 2-1=1, 2-2=0, so the code is complete; a third code of length 1 would make left
    // negative.
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= h.count[len];
        if (left < 0) return false;
    }
    std::array<std::uint16_t, kMaxBits + 1> offset{};
    // offset[len] is where the symbols of that length begin in code order. For {2,1,3,3} that is
    // 0, 1, 2, so symbol gets 1, 0, 2, 3.
    for (int len = 1; len < kMaxBits; ++len) offset[len + 1] = static_cast<std::uint16_t>(offset[len] + h.count[len]);
    for (int i = 0; i < n; ++i)
        if (lengths[i] != 0) h.symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
    return true;
}

// One symbol; -1 when the data ends or the code has no such symbol.
int decode(BitReader& in, const Huffman& h) {
    // Codes are read one bit at a time, most significant bit first. first is the lowest code of
    // the current length, and code minus first is its place among the count codes of that length.
    // With the example above, a first bit 0 is below first+1 and gives symbol[0] = 1.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        std::uint32_t bit = 0;
        if (!in.bits(1, bit)) return -1;
        code |= static_cast<int>(bit);
        const int count = h.count[len];
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -1;
}

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                             33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class Inflater {
public:
    Inflater(BitReader& in, std::string& out, std::size_t maxOut) : in_(in), out_(out), max_(maxOut) {}

    bool run() {
        for (;;) {
            std::uint32_t last = 0, type = 0;
            if (!in_.bits(1, last) || !in_.bits(2, type)) return false;
            bool ok = false;
            if (type == 0)
                ok = stored();
            else if (type == 1)
                ok = fixedBlock();
            else if (type == 2)
                ok = dynamicBlock();
            // A type that is none of 0, 1 or 2 leaves ok false.
            if (!ok) return false;  // a block of type 3 is an error too
            if (last) return true;
        }
    }

private:
    bool put(char c) {
        // Every byte written passes this check or the length check in codes, so out_.size() never
        // exceeds max_.
        if (out_.size() >= max_) return false;
        out_ += c;
        return true;
    }

    bool stored() {
        in_.align();
        unsigned char b[4];
        for (unsigned char& x : b)
            if (!in_.byte(x)) return false;
        const unsigned length = b[0] | (b[1] << 8);
        const unsigned complement = b[2] | (b[3] << 8);
        // The stored length must match the inverse of its copy; for length 5 the next two bytes
        // must hold 0xFFFA.
        if (length != (~complement & 0xFFFFu)) return false;
        for (unsigned i = 0; i < length; ++i) {
            unsigned char x = 0;
            if (!in_.byte(x) || !put(static_cast<char>(x))) return false;
        }
        return true;
    }

    bool codes(const Huffman& lengths, const Huffman& distances) {
        for (;;) {
            const int symbol = decode(in_, lengths);
            if (symbol < 0) return false;
            if (symbol < 256) {
                if (!put(static_cast<char>(symbol))) return false;
                continue;
            }
            if (symbol == 256) return true;
            // Symbols 257 to 285 index the length tables. Example: symbol 265 gives l = 8, base 11
            // plus one extra bit, so a length of 11 or 12.
            const int l = symbol - 257;
            if (l >= 29) return false;
            std::uint32_t extra = 0;
            if (!in_.bits(kLengthExtra[l], extra)) return false;
            const std::size_t length = kLengthBase[l] + extra;
            const int d = decode(in_, distances);
            if (d < 0 || d >= 30) return false;
            if (!in_.bits(kDistanceExtra[d], extra)) return false;
            const std::size_t distance = kDistanceBase[d] + extra;
            // A distance may not reach before the first byte written. The size check cannot wrap
            // around, because out_.size() is at most max_.
            if (distance > out_.size()) return false;
            if (length > max_ - out_.size()) return false;
            const std::size_t from = out_.size() - distance;
            // Byte by byte: a copy may overlap what it writes.
            for (std::size_t i = 0; i < length; ++i) out_ += out_[from + i];
        }
    }

    bool fixedBlock() {
        // Both fixed codes are built once, at the first fixed block. Symbols 286 and 287 have
        // lengths but are refused by the l >= 29 check; the 30 distances each take 5 bits.
        static const std::pair<Huffman, Huffman> fixed = [] {
            std::pair<Huffman, Huffman> codes;
            std::uint8_t lengths[288];
            for (int i = 0; i < 144; ++i) lengths[i] = 8;
            for (int i = 144; i < 256; ++i) lengths[i] = 9;
            for (int i = 256; i < 280; ++i) lengths[i] = 7;
            for (int i = 280; i < 288; ++i) lengths[i] = 8;
            build(codes.first, lengths, 288);
            for (int i = 0; i < 30; ++i) lengths[i] = 5;
            build(codes.second, lengths, 30);
            return codes;
        }();
        return codes(fixed.first, fixed.second);
    }

    bool dynamicBlock() {
        std::uint32_t nlen = 0, ndist = 0, ncode = 0;
        if (!in_.bits(5, nlen) || !in_.bits(5, ndist) || !in_.bits(4, ncode)) return false;
        nlen += 257;
        ndist += 1;
        ncode += 4;
        if (nlen > 286 || ndist > 30) return false;
        static const std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        // The first 19 slots hold the code-length code. Once lencode is built from them, the loop
        // below overwrites them with the literal/length lengths and the distance lengths that
        // follow.
        std::uint8_t lengths[320] = {};
        for (std::uint32_t i = 0; i < ncode; ++i) {
            std::uint32_t v = 0;
            if (!in_.bits(3, v)) return false;
            // The code-length lengths arrive in the fixed kOrder sequence; those not sent stay 0.
            lengths[kOrder[i]] = static_cast<std::uint8_t>(v);
        }
        Huffman lencode, distcode;
        if (!build(lencode, lengths, 19)) return false;
        std::uint32_t index = 0;
        while (index < nlen + ndist) {
            const int symbol = decode(in_, lencode);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[index++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t repeat = 0;
            std::uint32_t times = 0;
            if (symbol == 16) {
                // Symbol 16 repeats the previous length 3 to 6 times, so it needs a previous
                // entry. Symbol 17 writes 3 to 10 zeros and symbol 18 writes 11 to 138 zeros (7
                // bits of 127 give 138).
                if (index == 0 || !in_.bits(2, times)) return false;
                repeat = lengths[index - 1];
                times += 3;
            } else if (symbol == 17) {
                if (!in_.bits(3, times)) return false;
                times += 3;
            } else {
                if (!in_.bits(7, times)) return false;
                times += 11;
            }
            // A repeat may not run past the declared counts, which also keeps the writes within
            // lengths.
            if (index + times > nlen + ndist) return false;
            while (times--) lengths[index++] = repeat;
        }
        if (lengths[256] == 0) return false;  // no end-of-block code
        // lencode is reused here: the code-length code is no longer needed.
        if (!build(lencode, lengths, static_cast<int>(nlen))) return false;
        if (!build(distcode, lengths + nlen, static_cast<int>(ndist))) return false;
        return codes(lencode, distcode);
    }

    BitReader& in_;
    std::string& out_;
    std::size_t max_;
};

// The caller makes sure that four bytes exist at at; gunzip has already checked that the trailer's
// 8 bytes are there.
std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Where the deflate data starts after a gzip header; 0 when the header is not one.
std::size_t headerEnd(std::string_view in) {
    constexpr unsigned char kText = 1, kHeaderCrc = 2, kExtra = 4, kName = 8, kComment = 16;
    // 18 bytes is the fixed 10-byte header plus the 8-byte trailer. Byte 2 must name deflate as
    // the method, and any flag bit not listed here rejects the header.
    if (in.size() < 18 || static_cast<unsigned char>(in[0]) != 0x1F || static_cast<unsigned char>(in[1]) != 0x8B ||
        in[2] != 8)
        return 0;
    const unsigned char flags = static_cast<unsigned char>(in[3]);
    if (flags & ~(kText | kHeaderCrc | kExtra | kName | kComment)) return 0;
    std::size_t at = 10;
    if (flags & kExtra) {
        if (at + 2 > in.size()) return 0;
        at += 2 + (static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8));
    }
    for (unsigned char field : {kName, kComment}) {
        if (!(flags & field)) continue;
        while (at < in.size() && in[at] != '\0') ++at;
        ++at;
    }
    if (flags & kHeaderCrc) at += 2;
    // at can go past the end when the lengths in the header are wrong; both that case and a header
    // with no data after it give 0.
    return at < in.size() ? at : 0;
}

}  // namespace

unsigned long crc32(unsigned long crc, std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The value is inverted on the way in and on the way out, so a CRC may be passed back in to
    // continue over more bytes, and crc32(0, "") is 0.
    std::uint32_t c = static_cast<std::uint32_t>(crc) ^ 0xFFFFFFFFu;
    for (char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool gunzip(std::string_view in, std::string& out, std::size_t maxOut) {
    out.clear();
    const std::size_t start = headerEnd(in);
    if (start == 0) return false;
    BitReader bits(in.substr(start));
    Inflater inflater(bits, out, maxOut);
    // The deflate data, then the trailer's eight bytes, then nothing.
    if (!inflater.run() || start + bits.position() + 8 != in.size()) {
        out.clear();
        return false;
    }
    const std::size_t end = start + bits.position();
    const bool whole = littleEndian32(in, end) == crc32(0, out) &&
                       littleEndian32(in, end + 4) == static_cast<std::uint32_t>(out.size() & 0xFFFFFFFFu);
    if (!whole) out.clear();
    return whole;
}

}  // namespace orvane
