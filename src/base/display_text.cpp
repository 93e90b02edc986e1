#include "base/display_text.h"

namespace orvane {

namespace {

constexpr std::string_view kEllipsis = "...";

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string drawable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && !isLineBreak(c)) || u == 0x7F) c = ' ';
    }
    return out;
}

// Where the line break that ends line n (from 1) begins; npos when the text
// has no more than n lines. CR LF is one break, a lone CR or LF one each; a
// break at the very end starts no further line.
std::size_t endOfLine(const std::string& text, std::size_t n) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) continue;
        const std::size_t start = i;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (i + 1 == text.size()) break;
        if (line == n) return start;
        ++line;
    }
    return std::string::npos;
}

// The end of the kept text when at most room characters fit: a line end, or
// else a blank, that keeps at least half of it; otherwise room itself.
std::size_t cutWithin(const std::string& text, std::size_t room) {
    const std::size_t lineEnd = text.find_last_of("\r\n", room);
    if (lineEnd != std::string::npos && lineEnd >= room / 2) return lineEnd;
    const std::size_t blank = text.find_last_of(" \t", room);
    if (blank != std::string::npos && blank >= room / 2) return blank;
    return room;
}

}  // namespace

std::string displayText(std::string_view text, DisplayBounds bounds) {
    // Only what can be kept is looked at: a reply of megabytes costs no more
    // than its first characters.
    const bool longer = bounds.chars != kUnbounded && text.size() > bounds.chars;
    std::string shown = drawable(longer ? text.substr(0, bounds.chars) : text);
    std::size_t end = bounds.lines == kUnbounded ? std::string::npos : endOfLine(shown, bounds.lines);
    if (end == std::string::npos && !longer) return shown;

    const std::size_t room = bounds.chars == kUnbounded ? kUnbounded
                             : bounds.chars > kEllipsis.size() ? bounds.chars - kEllipsis.size()
                                                               : 0;
    if (end == std::string::npos || end > room) end = cutWithin(shown, room);
    shown.resize(end);
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t' || isLineBreak(shown.back())))
        shown.pop_back();
    shown += kEllipsis;
    return shown;
}

}  // namespace orvane
