// The values the program puts into a form body, read back by a form parser
// (as the store's, and the demo store's urllib.parse.parse_qsl, read them):
// rawValue and formEncode give every byte string back unchanged, and the
// pairs around them stay where they are.
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "fuzz_support.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "+" is a blank, "%xx" a byte (a "%" without two hexadecimal digits stays).
std::string formDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() &&
                   hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The pairs of a body: cut at "&", each at its first "=", both halves decoded.
std::vector<std::pair<std::string, std::string>> parseForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& part : orvane::splitFields(body, '&')) {
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos) {
            pairs.emplace_back(formDecode(part), std::string());
        } else {
            pairs.emplace_back(formDecode(part.substr(0, equals)), formDecode(part.substr(equals + 1)));
        }
    }
    return pairs;
}

bool formByte(unsigned char c) { return c == '%' || c == '&' || c == '+' || c == '=' || c < 0x20 || c == 0x7F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const std::string raw = in.text();
    const std::string encoded = in.rest();

    const std::string body =
        "action=login&email=" + orvane::rawValue(raw) + "&name=" + orvane::formEncode(encoded) + "&vendorid=tolstd";
    const auto pairs = parseForm(body);
    FUZZ_CHECK(pairs.size() == 4);
    FUZZ_CHECK(pairs[0].first == "action" && pairs[0].second == "login");
    FUZZ_CHECK(pairs[1].first == "email" && pairs[1].second == raw);
    FUZZ_CHECK(pairs[2].first == "name" && pairs[2].second == encoded);
    FUZZ_CHECK(pairs[3].first == "vendorid" && pairs[3].second == "tolstd");

    // A value without form bytes goes out exactly as typed.
    bool plain = true;
    for (unsigned char c : raw) plain = plain && !formByte(c);
    if (plain) FUZZ_CHECK(orvane::rawValue(raw) == raw);
    return 0;
}
