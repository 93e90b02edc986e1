/*
 * Decodes image bytes with GDI+ into a GDI bitmap sized for the owner window's resolution, and
 * keeps that bitmap selected in a memory device context inside a PictureRecord, so drawing it
 * later is a single copy. loadPictureRecord first empties the record, then decodes from a memory
 * stream, resizes the image through toBitmap and hands the result to keep, which makes the device
 * context and records the bitmap's size. rescalePicture stretches a kept bitmap into a new one
 * when the window changes resolution, and it carries the owner and position over. releasePicture
 * undoes keep, so an empty record has neither a bitmap nor a device context. GDI+ is started
 * before each decode and shut down after it.
 */
#include "win32/picture_loader.h"

#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include "platform/dpi.h"
#include "win32/win32_ui.h"

namespace orvane {

namespace {

// Transparent pixels end up in this colour. It is the system's button face, which is also what
// drawPicture fills a control with before it draws.
Gdiplus::Color buttonFace() {
    const DWORD face = GetSysColor(COLOR_BTNFACE);
    return Gdiplus::Color(GetRValue(face), GetGValue(face), GetBValue(face));
}

// The image as a bitmap of width x height, its transparent parts on the
// button face; resampled (high-quality bicubic) when the size differs from
// its own. Null when GDI+ cannot make it.
HBITMAP toBitmap(Gdiplus::Bitmap& image, int width, int height) {
    HBITMAP bitmap = nullptr;
    // When the size is already right, the whole image is cloned and converted with no resampling.
    // The clone is deleted in every case, and the result stays null if cloning or conversion
    // fails.
    if (static_cast<UINT>(width) == image.GetWidth() && static_cast<UINT>(height) == image.GetHeight()) {
        Gdiplus::Bitmap* copy = image.Clone(0, 0, width, height, image.GetPixelFormat());
        if (copy && copy->GetLastStatus() == Gdiplus::Ok) copy->GetHBITMAP(buttonFace(), &bitmap);
        delete copy;
        return bitmap;
    }
    // For any other size, the image is drawn onto a 32-bit ARGB canvas cleared to the button face,
    // so transparency is blended before the conversion.
    Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
    if (canvas.GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics graphics(&canvas);
        graphics.Clear(buttonFace());
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        Gdiplus::ImageAttributes edges;
        edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no faded border from outside the image
        // The source is the whole image in pixels and the destination is the whole canvas. For
        // example, 240 x 180 is drawn into 360 x 270 at 144 pixels per inch.
        graphics.DrawImage(&image, Gdiplus::Rect(0, 0, width, height), 0, 0, static_cast<INT>(image.GetWidth()),
                           static_cast<INT>(image.GetHeight()), Gdiplus::UnitPixel, &edges);
    }
    canvas.GetHBITMAP(buttonFace(), &bitmap);
    return bitmap;
}

// Takes ownership of bitmap. It selects the bitmap into a new memory device context compatible
// with the owner and stores both, with the bitmap's real size. The window's DC is only borrowed.
// Owner and position are left as they were, and the record must already be empty.
void keep(HBITMAP bitmap, HWND owner, PictureRecord& picture) {
    HDC windowDc = GetDC(owner);
    HDC memory = CreateCompatibleDC(windowDc);
    ReleaseDC(owner, windowDc);
    SelectObject(memory, bitmap);
    BITMAP info = {};
    GetObject(bitmap, sizeof info, &info);
    picture.bitmap = bitmap;
    picture.memoryDc = memory;
    picture.width = info.bmWidth;
    picture.height = info.bmHeight;
}

}  // namespace

// The device context is deleted before the bitmap that is selected into it. On an empty record
// this only zeroes the size again. Owner and position are kept.
void releasePicture(PictureRecord& picture) {
    if (picture.memoryDc) DeleteDC(static_cast<HDC>(picture.memoryDc));
    if (picture.bitmap) DeleteObject(static_cast<HBITMAP>(picture.bitmap));
    picture.memoryDc = nullptr;
    picture.bitmap = nullptr;
    picture.width = picture.height = 0;
}

void loadPictureRecord(const std::string& bytes, HWND owner, PictureRecord& picture) {
    releasePicture(picture);
    picture.owner = reinterpret_cast<Window>(owner);
    // With no bytes, the record stays empty but names its owner, so a later rescale or load knows
    // the window.
    if (bytes.empty()) return;

    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    // If no stream can be made, the record is left empty, just as for bytes that fail to decode.
    if (!stream) return;

    // The store's pictures are drawn for 96 pixels per inch: at a higher
    // resolution they grow with the window around them.
    const int dpi = windowDpi(owner);
    HBITMAP bitmap = nullptr;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // Every GDI+ object must be gone before GdiplusShutdown, hence the inner scope and the
    // explicit delete of the decoded image.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        {
            Gdiplus::Bitmap* decoded = Gdiplus::Bitmap::FromStream(stream);
            // A failed decode or an image of zero width or height gives no bitmap, and the record
            // stays empty.
            if (decoded && decoded->GetLastStatus() == Gdiplus::Ok && decoded->GetWidth() > 0 &&
                decoded->GetHeight() > 0)
                bitmap = toBitmap(*decoded, scaleToDpi(static_cast<int>(decoded->GetWidth()), dpi),
                                  scaleToDpi(static_cast<int>(decoded->GetHeight()), dpi));
            delete decoded;
        }
        Gdiplus::GdiplusShutdown(token);
    }
    // The stream is released whether or not decoding succeeded.
    stream->Release();
    if (bitmap) keep(bitmap, owner, picture);
}

void rescalePicture(PictureRecord& picture, int fromDpi, int toDpi) {
    // Nothing is done for an empty picture, an unknown resolution or an unchanged one.
    if (!picture.memoryDc || fromDpi <= 0 || toDpi <= 0 || fromDpi == toDpi) return;
    HWND owner = reinterpret_cast<HWND>(picture.owner);
    // MulDiv rounds the scaled size. For example, 360 x 270 going from 144 to 96 pixels per inch
    // becomes 240 x 180.
    const int width = MulDiv(picture.width, toDpi, fromDpi), height = MulDiv(picture.height, toDpi, fromDpi);
    HDC windowDc = GetDC(owner);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    HDC memory = CreateCompatibleDC(windowDc);
    ReleaseDC(owner, windowDc);
    if (!bitmap || !memory) {
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
        return;
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // HALFTONE averages source pixels when shrinking. The brush origin has to be set again after
    // choosing that mode.
    SetStretchBltMode(memory, HALFTONE);
    SetBrushOrgEx(memory, 0, 0, nullptr);
    StretchBlt(memory, 0, 0, width, height, static_cast<HDC>(picture.memoryDc), 0, 0, picture.width, picture.height,
               SRCCOPY);
    // The temporary DC gets its original object back before it is deleted, so the new bitmap is
    // free for keep to select.
    SelectObject(memory, previous);
    DeleteDC(memory);
    // releasePicture and keep together must not lose the window and position that the caller set,
    // so they are restored afterwards.
    const Window keptOwner = picture.owner;
    const int x = picture.x, y = picture.y;
    releasePicture(picture);
    keep(bitmap, owner, picture);
    picture.owner = keptOwner;
    picture.x = x;
    picture.y = y;
}

}  // namespace orvane
