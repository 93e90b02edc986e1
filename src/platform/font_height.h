// Font sizes in points turned into the pixel heights Windows asks for.
#pragma once

namespace orvane {

// The character height of a font of the given points on a screen of the
// given vertical resolution: -(points x pixels per inch / 72), rounded to the
// nearest pixel (as MulDiv rounds), negative as CreateFont takes a character
// height.
int fontHeight(int points, int pixelsPerInch);

}  // namespace orvane
