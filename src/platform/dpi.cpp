/*
 * Scales pixel sizes given for 96 dpi to a screen's resolution.
 */
#include "platform/dpi.h"

namespace orvane {

int scaleToDpi(int pixels, int dpi) {
    if (dpi <= 0) dpi = kStandardDpi;
    const long long scaled = static_cast<long long>(pixels) * dpi;
    const long long half = kStandardDpi / 2;
    // Halves round away from zero: 5 pixels at 144 dpi is 7.5, which gives 8, and -5 gives -8.
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kStandardDpi : -((-scaled + half) / kStandardDpi));
}

}  // namespace orvane
