/*
 * Turns a point size into a negative character height.
 */
#include "platform/font_height.h"

namespace orvane {

int fontHeight(int points, int pixelsPerInch) {
    const long long product = static_cast<long long>(points) * pixelsPerInch;
    // For example, 10 points at 96 dpi: (960 + 36) / 72 = 13, so -13.
    return -static_cast<int>((product + 36) / 72);
}

}  // namespace orvane
