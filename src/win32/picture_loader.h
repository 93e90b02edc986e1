// Decoding PNG and JPEG bytes into a bitmap in a memory device context.
#pragma once

#include <windows.h>

#include <string>

#include "platform/picture.h"

namespace orvane {

// Fills picture from the image bytes, at the owner window's resolution (an
// image of 240 x 180 pixels is 360 x 270 at 144 pixels per inch); bytes that
// do not decode leave an empty picture (no bitmap, size 0), which paints
// nothing. The previous bitmap and device context of the record are released.
void loadPictureRecord(const std::string& bytes, HWND owner, PictureRecord& picture);
void releasePicture(PictureRecord& picture);
// The picture's bitmap resized for a window that moved to a screen of another
// resolution; its position is left to the caller.
void rescalePicture(PictureRecord& picture, int fromDpi, int toDpi);

}  // namespace orvane
