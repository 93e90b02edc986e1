/*
 * Converts text for store requests and for display: splitting at a delimiter, form and raw
 * percent-encoding, caption escaping, integer conversions, line-break normalising and wiping of
 * secrets. The functions share no state. rawValue and SecretBody::raw both take their choice of
 * bytes to encode from rawValueEncodes, so the two encodings cannot drift apart.
 */
#include "base/text.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace orvane {

void splitFields(const std::string& text, char delimiter, std::vector<std::string>& fields) {
    std::size_t start = 0;
    for (;;) {
        std::size_t p = text.find(delimiter, start);
        if (p == std::string::npos) break;
        fields.emplace_back(text, start, p - start);
        start = p + 1;
    }
    // The rest after the last delimiter is always appended, so an empty text gives one empty field
    // and "a,b," gives "a", "b" and "".
    fields.emplace_back(text, start);
}

std::vector<std::string> splitFields(const std::string& text, char delimiter) {
    std::vector<std::string> fields;
    splitFields(text, delimiter, fields);
    return fields;
}

std::string formEncode(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Three bytes per input byte covers the worst case of every byte written as %xx.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
            c == '(' || c == ')') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // For byte 0xE9, c >> 4 picks the high nibble and c & 15 the low one, giving "%e9".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool rawValueEncodes(unsigned char c) { return c == '%' || c == '&' || c == '+' || c == '=' || c < 0x20 || c == 0x7F; }

std::string rawValue(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // Most values need no encoding, so only the input's own size is reserved.
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (rawValueEncodes(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string literalCaption(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

std::string int64ToText(std::int64_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRId64, value);
    return buf;
}

std::string uint64ToText(std::uint64_t value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRIu64, value);
    return buf;
}

std::string cutTo(const std::string& text, std::size_t capacity) {
    return text.size() <= capacity ? text : text.substr(0, capacity);
}

std::int64_t parseInt64Auto(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }
std::uint64_t parseUint64Auto(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 0); }
std::int64_t parseInt64Decimal(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }
std::uint64_t parseUint64Decimal(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 10); }

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

void wipe(std::string& text) {
    // Within its capacity the text grows without moving, so the bytes left
    // from a longer earlier value are overwritten too.
    text.resize(text.capacity());
    // Writing through a volatile pointer makes each store one the compiler must keep, even though
    // clear follows at once.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    text.clear();
}

std::string toLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trimmedToSize(std::string text) {
    // More spare room than a sixteenth of the size leads to a copy: 1000 characters in a capacity
    // of 2048 leave 1048 spare, above 62, so a fresh string is made; otherwise the text is moved
    // out.
    if (text.capacity() - text.size() > text.size() / 16) return std::string(text);
    return text;
}

std::string crlfLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // A CR followed by LF is taken as one break, so "a\r\nb" stays as it is, while
            // "a\n\rb" gives two breaks.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace orvane
