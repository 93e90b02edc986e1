#include "win32/main_window_win32.h"

#include <commctrl.h>

#include "app/window_state.h"
#include "platform/window_handles.h"
#include "app_ids.h"
#include "main_window_ids.h"
#include "app/main_window.h"
#include "app/store_startup.h"
#include "platform/diag_log.h"
#include "win32/activation.h"
#include "win32/picture_loader.h"
#include "win32/win32_ui.h"

namespace orvane {

namespace {

// The two fonts live as long as the process (or until the window moves to a
// screen of another resolution).
HFONT g_titleFont = nullptr;
HFONT g_saleFont = nullptr;
int g_dpi = 96;  // the resolution the window's own sizes were made for

constexpr UINT kWmDpiChanged = 0x02E0;  // WM_DPICHANGED (Windows 8.1)

HFONT arial(int points, int weight, int resolution) {
    return CreateFontA(-MulDiv(points, resolution, 72), 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
}

void createFonts(HWND window, int resolution) {
    HFONT oldTitle = g_titleFont, oldSale = g_saleFont;
    g_titleFont = arial(10, FW_BOLD, resolution);
    SendDlgItemMessageA(window, IDC_PRODUCT_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(g_titleFont), TRUE);
    g_saleFont = arial(11, FW_NORMAL, resolution);
    SendDlgItemMessageA(window, IDC_SALE_LINE, WM_SETFONT, reinterpret_cast<WPARAM>(g_saleFont), TRUE);
    if (oldTitle) DeleteObject(oldTitle);
    if (oldSale) DeleteObject(oldSale);
}

// Where Windows rescales a dialog that moves to a screen of another
// resolution (per-monitor v2), it is to leave the fonts of these two
// controls alone: the window makes them itself, for the new resolution.
void keepOwnFonts(HWND window) {
    using ControlDpiBehavior = BOOL(WINAPI*)(HWND, int, int);
    static const auto setBehavior = reinterpret_cast<ControlDpiBehavior>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetDialogControlDpiChangeBehavior")));
    constexpr int kDisableFontUpdate = 1;  // DCDC_DISABLE_FONTUPDATE
    if (!setBehavior) return;
    for (int id : {IDC_PRODUCT_TITLE, IDC_SALE_LINE})
        setBehavior(GetDlgItem(window, id), kDisableFontUpdate, kDisableFontUpdate);
}

// The window moved to a screen of another resolution: its own fonts, list
// columns and pictures follow; the template's controls Windows rescales.
void changeDpi(HWND window, int dpi) {
    if (dpi <= 0 || dpi == g_dpi) return;
    createFonts(window, dpi);
    HWND list = GetDlgItem(window, IDC_PRODUCT_LIST);
    for (int column = 0;; ++column) {
        const int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0));
        if (width <= 0) break;
        SendMessageA(list, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(MulDiv(width, dpi, g_dpi), 0));
    }
    rescalePicture(windowState().logoPicture, g_dpi, dpi);
    rescalePicture(windowState().productPicture, g_dpi, dpi);
    g_dpi = dpi;
    placeLogo();
    InvalidateRect(window, nullptr, TRUE);
}

void blit(HDC target, const PictureRecord& picture, int x, int y) {
    if (picture.memoryDc)
        BitBlt(target, x, y, picture.width, picture.height, static_cast<HDC>(picture.memoryDc), 0, 0, SRCCOPY);
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HWND pictureArea = GetDlgItem(window, IDC_PICTURE);
    HDC areaDc = GetDC(pictureArea);
    blit(areaDc, windowState().productPicture, windowState().productPicture.x, windowState().productPicture.y);
    ReleaseDC(pictureArea, areaDc);
    blit(dc, windowState().logoPicture, windowState().logoPicture.x, windowState().logoPicture.y);
    EndPaint(window, &ps);
    mainWindowFirstPaint();
}

INT_PTR handleMessage(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message >= kOwnMessageFirst && message <= kOwnMessageLast) {
        // Posted messages come before paints: what the window has pending
        // (its controls, after its own first paint) is painted first, so
        // that a slow store request or a dialog starts on a whole window.
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        mainWindowOwnMessage(static_cast<int>(message - kOwnMessageFirst));
        return TRUE;
    }
    switch (message) {
    case WM_INITDIALOG: {
        HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP_ICON));
        if (icon) {
            SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        }
        g_dpi = windowDpi(window);
        createFonts(window, g_dpi);
        keepOwnFonts(window);
        // The requests that need no login go out now; the store start-up
        // (WinMain runs it) takes their replies.
        if (prepareStore()) startStoreRequests();
        return FALSE;
    }
    case kWmDpiChanged:
        changeDpi(window, HIWORD(wp));
        return FALSE;  // the dialog manager resizes the window and its template's controls
    case WM_PAINT:
        paint(window);
        return TRUE;
    case WM_DRAWITEM: {
        // The picture area is owner-drawn: it shows the product picture.
        const DRAWITEMSTRUCT* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (draw->CtlID != IDC_PICTURE) return FALSE;
        FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        const PictureRecord& picture = windowState().productPicture;
        blit(draw->hDC, picture, picture.x, picture.y);
        return TRUE;
    }
    case WM_TIMER:
        mainWindowTimer(static_cast<int>(wp));
        return TRUE;
    case WM_NOTIFY: {
        if (answerListCell(reinterpret_cast<void*>(lp))) return TRUE;
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lp);
        return mainWindowNotify(static_cast<int>(header->idFrom), static_cast<int>(header->code)) ? TRUE : FALSE;
    }
    case WM_COMMAND:
        return mainWindowCommand(LOWORD(wp), HIWORD(wp)) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    windows().mainWindow = reinterpret_cast<Window>(window);
    // An exception thrown inside (memory exhausted) must not unwind through
    // Windows' own frames, which ends the process. The main window is the
    // program: the command that failed is given up, and the window stays.
    try {
        return handleMessage(window, message, wp, lp);
    } catch (...) {
        logEvent(LogEvent::Failure, {{"where", "main-window"},
                                     {"what", "a command of the main window failed and was given up"},
                                     {"code", static_cast<unsigned>(message)}});
        return TRUE;
    }
}

}  // namespace

HWND createMainWindow() {
    ActivationScope scope;
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainWindowProc, 0);
}

}  // namespace orvane
