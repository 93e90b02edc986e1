// Screen resolution. Every size in pixels that the program sets itself (list
// columns, picture positions, fonts, the message box's margins) is given for
// the standard 96 pixels per logical inch and follows the resolution of the
// screen its window is on, so that the windows are as sharp and as roomy at
// 144 or 192 pixels per inch as at 96.
#pragma once

namespace orvane {

inline constexpr int kStandardDpi = 96;

// pixels at 96 pixels per inch, at dpi: rounded to nearest, halves up.
int scaleToDpi(int pixels, int dpi);

}  // namespace orvane
