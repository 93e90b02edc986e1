// Saves a window as it is on the screen, frame included, as a PNG artifact
// of the Win32 test (ORVANE_ARTIFACTS). Used by the tests that keep pictures
// of what they showed.
#pragma once

#include <windows.h>

#include <algorithm>
#include <objidl.h>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <cwchar>
#include <string>
#include <vector>

#include "wtest.h"

namespace wcapture {

// Captures the screen pixels under a window's rectangle and saves them as a PNG artifact through
// GDI+. startGdiplus starts GDI+ once and keeps the token in a static for the rest of the process.
// screenshot calls it first, copies the screen into a GDI bitmap, then wraps that bitmap for
// pngEncoder's codec.
inline ULONG_PTR startGdiplus() {
    static ULONG_PTR token = 0;
    if (!token) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    return token;
}

inline bool pngEncoder(CLSID& clsid) {
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    if (!size) return false;
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    for (UINT i = 0; i < count; ++i)
        if (std::wcscmp(encoders[i].MimeType, L"image/png") == 0) {
            clsid = encoders[i].Clsid;
            return true;
        }
    return false;
}

inline bool screenshot(HWND window, const std::string& name) {
    startGdiplus();
    RECT rect;
    GetWindowRect(window, &rect);
    // The window rectangle includes the frame, and any window lying over it is captured too.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // CAPTUREBLT also copies layered windows drawn over the area.
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
    // GDI+ needs the bitmap deselected from any device context before it can wrap it.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    bool saved = false;
    CLSID png;
    if (pngEncoder(png)) {
        const std::string path = wtest::artifactPath(name);
        // Each char becomes one wide char, which keeps ASCII paths unchanged.
        std::wstring widePath(path.begin(), path.end());
        Gdiplus::Bitmap image(bitmap, nullptr);
        saved = image.Save(widePath.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    // The GDI+ image has already gone out of scope, so the bitmap can be deleted here.
    DeleteObject(bitmap);
    return saved;
}

}  // namespace wcapture
