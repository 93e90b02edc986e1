/*
 * Turns a password into RC4-encrypted bytes written as two hexadecimal digits each, and back
 * again. Both directions run the same rc4 keystream, because XORing twice with one stream restores
 * the input.
 */
#include "account/scrambled_password.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvane {

namespace {

// RC4 under the fixed key; the same stream scrambles and unscrambles.
std::string rc4(const std::string& bytes) {
    const char* key = kScrambleKey;
    const std::size_t keyLength = std::strlen(key);
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        // Key scheduling mixes the identity permutation with key bytes, reusing the key cyclically
        // through i % keyLength.
        j = (j + s[i] + static_cast<unsigned char>(key[i % keyLength])) & 255;
        std::swap(s[i], s[j]);
    }
    std::string out = bytes;
    int i = 0, j = 0;
    for (char& c : out) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        // Each byte is XORed with the next keystream byte, drawn after swapping two permutation
        // entries.
        c = static_cast<char>(static_cast<unsigned char>(c) ^ s[(s[i] + s[j]) & 255]);
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string scramblePassword(const std::string& text) {
    // find returns npos when there is no NUL, so min then caps the text at 1023 bytes; "abc"
    // becomes six digits.
    std::string bytes = text.substr(0, std::min<std::size_t>(text.find('\0'), 1023));
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : rc4(bytes)) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string unscramblePassword(const std::string& hex) {
    std::string bytes;
    // Requiring i + 1 < size drops a lone trailing digit: "3C4" yields one byte, and 'A','f' gives
    // 10*16+15 = 175.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) break;  // the text ends where the digits end
        bytes += static_cast<char>(high * 16 + low);
    }
    std::string text = rc4(bytes);
    return text.substr(0, text.find('\0'));
}

}  // namespace orvane
