/*
 * Builds a secret body in one reserved string: room swaps in a bigger buffer and wipes the old
 * before any append could make the string reallocate by itself. take swaps the text out, leaving
 * an empty string for the destructor's wipe.
 */
#include "base/secret_body.h"

#include <cstring>
#include <utility>

#include "base/text.h"

namespace orvane {

SecretBody::SecretBody(std::size_t expected) { text_.reserve(expected); }

SecretBody::~SecretBody() { wipe(text_); }

void SecretBody::room(std::size_t more) {
    if (text_.size() + more <= text_.capacity()) return;
    // Grown by hand: the old buffer is wiped before it is given back.
    std::string bigger;
    // Twice the needed size keeps regrowth rare: 100 bytes held plus 20 more reserves at least
    // 240.
    bigger.reserve(2 * (text_.size() + more));
    bigger.append(text_);
    wipe(text_);
    text_.swap(bigger);
}

SecretBody& SecretBody::add(const std::string& text) {
    room(text.size());
    text_.append(text);
    return *this;
}

SecretBody& SecretBody::add(const char* text) {
    const std::size_t n = std::strlen(text);
    room(n);
    text_.append(text, n);
    return *this;
}

SecretBody& SecretBody::raw(const std::string& value) {
    static const char kHex[] = "0123456789abcdef";
    // An encoded byte takes at most three ("%xx"), so the loop below never outgrows this room.
    room(3 * value.size());
    for (char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (rawValueEncodes(c)) {
            text_ += '%';
            text_ += kHex[c >> 4];
            text_ += kHex[c & 0x0F];
        } else {
            text_ += ch;
        }
    }
    return *this;
}

std::string SecretBody::take() {
    std::string out;
    out.swap(text_);
    return out;
}

}  // namespace orvane
