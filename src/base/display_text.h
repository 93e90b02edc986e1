// How a text that the store sent is shown: in a message box, a status line or
// a field of a dialog. The store may send anything: a reply of megabytes, a
// line of hundreds of characters, bytes that cannot be drawn. What is shown
// is bounded and drawable, and says with "..." that more was sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::size_t kUnbounded = std::string_view::npos;

// The most a shown text may hold: characters (the "..." included) and lines.
struct DisplayBounds {
    std::size_t chars;
    std::size_t lines;
};

// The store's own message, shown alone or after a line of ours (a refused
// coupon, an account error, a purchase error).
inline constexpr DisplayBounds kStoreMessage{400, 12};
// A value of the store inside a sentence of ours: an order number, a product
// or file name, a version.
inline constexpr DisplayBounds kStoreValue{100, 1};
// A text in a field that scrolls (the notification, the terms): it is shown
// whole, only made drawable.
inline constexpr DisplayBounds kScrollingText{kUnbounded, kUnbounded};

// The text as it is shown. Every byte that cannot be drawn (NUL and the other
// control bytes but tab, CR and LF) becomes a blank, so that a NUL never
// hides what follows it: the text goes on to Windows as a C string. A text
// beyond its bounds is cut, at a line end where that keeps at least half of
// what fits, else at a blank, else where it must, and ends with "...".
std::string displayText(std::string_view text, DisplayBounds bounds = kStoreMessage);

}  // namespace orvane
