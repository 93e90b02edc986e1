// The dialog templates of OrvanePurchase.exe as Windows lays them out at
// Arial 10: read from the program's own resources (the .exe beside this
// test, loaded as a data file), created hidden under the program's manifest
// (common controls 6, for SysLink and cue texts), then measured:
// - every control lies inside its dialog, and no two overlap (a group box
//   holds whole controls or none);
// - every text fits its control: the template's own, and the longest texts
//   the program puts there at run time, in the fonts it uses for them;
// - the checkout's logo area holds the 150 x 34 card bitmap, which loads.
// The main window, login and notification templates keep their layout and
// are not measured here. A screenshot of each measured dialog, with its run
// time texts, is kept as an artifact.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <objidl.h>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "account_dialog_ids.h"
#include "app_ids.h"
#include "cart_dialog_ids.h"
#include "checkout_dialog_ids.h"
#include "coupon_dialog_ids.h"
#include "orvane_config.h"
#include "verification_dialog_ids.h"
#include "window_capture.h"
#include "wtest.h"

namespace {

// Reports through wtest::fail with this file and line, then carries on so one test can list many
// misfits. The do/while(0) makes the macro a single statement, even after an unbraced if.
#define EXPECT(cond, what) \
    do { if (!(cond)) wtest::fail(__FILE__, __LINE__, what); } while (0)

// Every measuring test loops over these five templates.
const int kDialogs[] = {IDD_COUPON, IDD_CART, IDD_CHECKOUT, IDD_ACCOUNT, IDD_VERIFICATION};

// The program's module and its manifest's activation context, for the whole run.
HMODULE program() {
    // The lambda runs once per process because the local is static. The activation context it
    // activates is never deactivated, so it stays in force for every dialog created later on this
    // thread.
    static HMODULE module = [] {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string exe(path);
        // The program is looked for beside this test. If the path has no backslash, find_last_of
        // gives npos, npos + 1 wraps to 0, and only the bare file name remains.
        exe = exe.substr(0, exe.find_last_of('\\') + 1) + "OrvanePurchase.exe";

        ACTCTXA context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = exe.c_str();
        // The manifest is taken from resource 1 of the executable.
        context.lpResourceName = MAKEINTRESOURCEA(1);
        HANDLE handle = CreateActCtxA(&context);
        ULONG_PTR cookie = 0;
        // Failures here are only printed. The dialogs may still be created, and later checks
        // report what went wrong.
        if (handle == INVALID_HANDLE_VALUE || !ActivateActCtx(handle, &cookie))
            std::printf("    no activation context from %s (%lu)\n", exe.c_str(), GetLastError());
        // Under the context, comctl32 is version 6 and registers SysLink.
        if (HMODULE comctl = LoadLibraryA("comctl32.dll")) {
            using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
            // The function is looked up in the comctl32 that the context selected. The result of
            // GetProcAddress is cast through void* to the function type.
            auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
            // The listed classes cover standard controls, list views and SysLink, which the
            // templates need in order to be created.
            INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_LINK_CLASS};
            if (init) init(&icc);
        }
        // Loading as a data file maps the resources without running the program's code. The handle
        // serves as the instance for the templates and the bitmap.
        HMODULE loaded = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!loaded) std::printf("    cannot load %s (%lu)\n", exe.c_str(), GetLastError());
        return loaded;
    }();
    return module;
}

// Returns TRUE only for WM_INITDIALOG, so Windows sets the default focus. No program logic runs,
// so the controls hold just the template's texts.
INT_PTR CALLBACK quietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

HWND createDialog(int id) {
    // Yields null when the program could not be loaded, and prints the error code when creation
    // fails.
    HWND dialog = program() ? CreateDialogParamA(program(), MAKEINTRESOURCEA(id), nullptr, quietProc, 0) : nullptr;
    if (!dialog) std::printf("    dialog %d not created (%lu)\n", id, GetLastError());
    return dialog;
}

// A snapshot of one child window, taken once, so the tests compare plain values.
struct Control {
    HWND hwnd;
    int id;
    std::string cls;
    LONG style;
    RECT rect;  // in the dialog's client coordinates
    std::string text;
};

std::string describe(int dialog, const Control& c) {
    return "dialog " + std::to_string(dialog) + ", control " + std::to_string(c.id) + " (" + c.cls + " \"" + c.text + "\")";
}

std::vector<Control> controls(HWND dialog) {
    std::vector<Control> all;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The class, text and rectangle are filled in below.
        Control c{child, GetDlgCtrlID(child), "", GetWindowLongA(child, GWL_STYLE), {}, ""};
        char buffer[1024];
        GetClassNameA(child, buffer, sizeof buffer);
        c.cls = buffer;
        // Texts longer than 1023 characters are cut off in the buffer.
        GetWindowTextA(child, buffer, sizeof buffer);
        c.text = buffer;
        GetWindowRect(child, &c.rect);
        // The screen rectangle is mapped to dialog client coordinates as two points, its top-left
        // and bottom-right corners.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&c.rect), 2);
        all.push_back(c);
    }
    return all;
}

// BS_TYPEMASK keeps just the button-type bits, so a check box with BS_MULTILINE still counts as a
// check box.
bool isButton(const Control& c, LONG kind) { return _stricmp(c.cls.c_str(), "Button") == 0 && (c.style & BS_TYPEMASK) == kind; }
bool isGroupBox(const Control& c) { return isButton(c, BS_GROUPBOX); }
// The edges are inclusive: a control that touches the client edge counts as inside.
bool contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

int pointsToPixels(HWND window, int points) {
    HDC dc = GetDC(window);
    // MulDiv computes points times dots per inch divided by 72, rounded. For example, 11 points at
    // 96 dpi is 14.67, which gives 15 px, and 18 points gives 24 px.
    const int pixels = MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(window, dc);
    return pixels;
}

// The fonts the program gives some controls at run time.
HFONT headingFont(HWND window) {  // the account dialog's heading: Arial bold 11 point
    // A negative height asks for that character height rather than cell height, as for a point
    // size. The font is static, so it is made once with the DPI of the first window asked.
    static HFONT font = CreateFontA(-pointsToPixels(window, 11), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    return font;
}
HFONT previewFont(HWND window) {  // the coupon preview: Courier New 18 point
    static HFONT font = CreateFontA(-pointsToPixels(window, 18), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    return font;
}

// The size text needs in the control's font (or the one given), drawn as the control draws it.
SIZE measure(HWND control, const std::string& text, UINT format, int width, HFONT font = nullptr) {
    HDC dc = GetDC(control);
    // With no font given, the control's own font from WM_GETFONT is used.
    HGDIOBJ old = SelectObject(dc, font ? font : reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, width, 0};
    // DT_CALCRECT only measures. With DT_WORDBREAK the width stays fixed and the height grows per
    // wrapped line; on a single line the right edge moves to the text's width.
    DrawTextA(dc, text.c_str(), -1, &r, format | DT_CALCRECT | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

std::string withoutLinkTags(std::string text) {
    for (const char* tag : {"<a>", "</a>"})
        for (size_t at; (at = text.find(tag)) != std::string::npos;) text.erase(at, std::strlen(tag));
    return text;
}

// Whether text fits the control as that kind of control shows it; says what it needs when not.
bool fits(const Control& c, const std::string& text, std::string& need, HFONT font = nullptr, bool cue = false) {
    RECT client;
    // The client area leaves out borders, so the room measured is the room the text actually gets.
    GetClientRect(c.hwnd, &client);
    const int width = client.right, height = client.bottom;
    const int box = GetSystemMetrics(SM_CXMENUCHECK) + 4;  // a check box or radio button and its gap
    SIZE s{};
    int needWidth = 0, needHeight = 0;
    // Edit controls show "&" literally, hence DT_NOPREFIX. The 6 px covers the left and right
    // margins.
    if (cue || _stricmp(c.cls.c_str(), "Edit") == 0) {  // one line inside the edit's margins
        s = measure(c.hwnd, text, DT_SINGLELINE | DT_NOPREFIX, width, font);
        needWidth = s.cx + 6, needHeight = s.cy;
    } else if (isGroupBox(c)) {
        s = measure(c.hwnd, text, DT_SINGLELINE, width, font);
        // The caption gets 16 px beyond its own width inside the frame.
        needWidth = s.cx + 16, needHeight = s.cy;
    } else if (isButton(c, BS_AUTOCHECKBOX) || isButton(c, BS_CHECKBOX) || isButton(c, BS_AUTORADIOBUTTON) ||
               isButton(c, BS_RADIOBUTTON)) {
        const bool multi = (c.style & BS_MULTILINE) != 0;
        // The text starts after the glyph, so it wraps within the width less the box. Only
        // BS_MULTILINE buttons wrap.
        s = measure(c.hwnd, text, multi ? DT_WORDBREAK : DT_SINGLELINE, width - box, font);
        needWidth = s.cx + box, needHeight = s.cy;
    } else if (_stricmp(c.cls.c_str(), "Button") == 0) {  // push buttons: one line inside the frame
        s = measure(c.hwnd, text, DT_SINGLELINE, width, font);
        // The push button frame takes 8 px of width and 4 px of height.
        needWidth = s.cx + 8, needHeight = s.cy + 4;
    } else {  // statics and links wrap at word breaks
        const bool link = _stricmp(c.cls.c_str(), "SysLink") == 0;
        // A static without SS_NOPREFIX shows "&&" as one "&", so measuring with prefixes counts it
        // correctly. A SysLink never treats "&" as a prefix.
        const UINT prefix = link || (c.style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        s = measure(c.hwnd, link ? withoutLinkTags(text) : text, DT_WORDBREAK | prefix, width, font);
        needWidth = s.cx, needHeight = s.cy;
    }
    // Gives, for example, "212x32 px in 200x24", for the failure message.
    need = std::to_string(needWidth) + "x" + std::to_string(needHeight) + " px in " + std::to_string(width) + "x" +
           std::to_string(height);
    // Both the width and the height must fit.
    return needWidth <= width && needHeight <= height;
}

// Returns the first control with that id, or null. The pointer stays valid only while the vector
// lives.
const Control* find(const std::vector<Control>& all, int id) {
    for (const Control& c : all)
        if (c.id == id) return &c;
    return nullptr;
}

// The longest texts the program puts into the controls, and the fonts it uses for them.
enum class Font { control, heading, preview, cue };
struct RunTimeText {
    int dialog;
    int control;
    std::string text;
    Font font;
};

// These are the longest texts each control receives. Alternatives for one control, such as the
// three status messages, are each measured on their own.
std::vector<RunTimeText> runTimeTexts() {
    const std::string name100 =
        "Tollan Studios Ultimate Developer Toolkit Professional Edition with Extended Support, Cloud Sync, Off";
    const std::string email = "alexandra.montgomery-fitzgerald@example-company.com";
    // "&&" in the password label is shown by the static as a single "&".
    std::vector<RunTimeText> texts = {
        {IDD_COUPON, IDC_COUPON_PROMPT,
         "Coupon for " + name100 + "... Please enter a coupon code below and select the Submit button. If the coupon "
         "is valid the price will be automatically adjusted.", Font::control},
        {IDD_COUPON, IDC_COUPON_CODE, "WWWWWWWWWWWWWWWWWWWWWWWW", Font::control},
        {IDD_COUPON, IDC_COUPON_PREVIEW, "WWWWWWWWWWWWWWWWWWWWWWWW", Font::preview},
        {IDD_CART, IDC_CART_TOTAL, "Cart Total: $99999.99", Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_SUMMARY, "Subtotal (20 items in cart):", Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_SUBTOTAL, "$99999.99", Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_TAX, "$9999.99", Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_TOTAL, "$99999.99", Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_EMAIL, email, Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_CARD_NAME, "Alexandra Montgomery-Fitzgerald", Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_CARD_NUMBER, "4444333322221111", Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_STATUS,
         "The data you entered is incomplete. Please make sure you enter the correct information and try again.",
         Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_STATUS,
         "There was an unspecified error with this transaction. Please try again or contact support", Font::control},
        {IDD_CHECKOUT, IDC_CHECKOUT_STATUS, "Your purchase has been approved! Your order number is A1000023",
         Font::control},
        {IDD_ACCOUNT, IDC_ACCOUNT_HEADING, "Create a New Orvane Account...", Font::heading},
        {IDD_ACCOUNT, IDC_ACCOUNT_HEADING, "Edit your Orvane Account...", Font::heading},
        {IDD_ACCOUNT, IDC_ACCOUNT_PASSWORD_LABEL, "Optional New Password (do not use % or &&)", Font::control},
        {IDD_ACCOUNT, IDC_ACCOUNT_SUBMIT, "Update Account", Font::control},
        {IDD_ACCOUNT, IDC_ACCOUNT_EMAIL, "Email", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_EMAIL_REPEAT, "Repeat Email", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_FIRST_NAME, "First Name", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_LAST_NAME, "Last Name", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_STREET, "Main Billing Street Address", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_CITY, "City", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_STATE, "State/Provice (none)", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_ZIP, "Billing Zip Code", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_USER_NAME, "User Name", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_PASSWORD, "Password", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_PASSWORD_REPEAT, "Repeat Password", Font::cue},
        {IDD_ACCOUNT, IDC_ACCOUNT_CURRENT_PASSWORD, "Current Password", Font::cue},
    };
    // The verification text ends with the configured no-reply address.
    char fixed[1024] = "";
    // The fixed part of the verification text comes from the template itself, so the dialog is
    // created once to read it. If creation fails, only the address and the full stop remain.
    HWND verification = createDialog(IDD_VERIFICATION);
    if (verification) {
        GetDlgItemTextA(verification, IDC_VERIFY_TEXT, fixed, sizeof fixed);
        DestroyWindow(verification);
    }
    texts.push_back({IDD_VERIFICATION, IDC_VERIFY_TEXT, std::string(fixed) + orvane::config::noreplyAddress + ".",
                     Font::control});
    return texts;
}

// The control and cue kinds return null, which makes measure use the control's own font.
HFONT fontFor(HWND control, Font font) {
    if (font == Font::heading) return headingFont(control);
    if (font == Font::preview) return previewFont(control);
    return nullptr;
}

// ---- screenshots (artifacts for a person to look at)


void pump(DWORD milliseconds) {
    const DWORD until = GetTickCount() + milliseconds;
    MSG msg;
    // Casting the unsigned difference to LONG keeps the loop right when GetTickCount wraps around.
    // It ends once until is reached.
    while (static_cast<LONG>(until - GetTickCount()) > 0) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Sleeping between passes waits out the time without spinning the processor.
        Sleep(10);
    }
}

bool screenshot(HWND window, const std::string& name) {
    // The dialogs are created hidden, so SWP_SHOWWINDOW shows the dialog at 20,20 at its own size.
    SetWindowPos(window, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // Forces the frame and every child to repaint now, so the capture shows the texts set just
    // before.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    // Pumping messages gives the late paint messages time to arrive before the capture.
    pump(300);
    const bool saved = wcapture::screenshot(window, name);
    // Hiding the dialog again keeps it from covering the next screenshot.
    ShowWindow(window, SW_HIDE);
    return saved;
}

}  // namespace

WTEST(controls_lie_inside_their_dialog_and_do_not_overlap) {
    for (int id : kDialogs) {
        HWND dialog = createDialog(id);
        EXPECT(dialog != nullptr, "dialog " + std::to_string(id) + " is created from the program's resources");
        if (!dialog) continue;
        RECT client;
        GetClientRect(dialog, &client);
        const std::vector<Control> all = controls(dialog);
        EXPECT(!all.empty(), "dialog " + std::to_string(id) + " has controls");
        // Each pair of controls is checked once, since j starts after i.
        for (size_t i = 0; i < all.size(); ++i) {
            const Control& a = all[i];
            EXPECT(contains(client, a.rect), describe(id, a) + " lies inside the dialog");
            for (size_t j = i + 1; j < all.size(); ++j) {
                const Control& b = all[j];
                RECT overlap;
                // IntersectRect reports no overlap for rectangles that only share an edge, because
                // right and bottom edges are exclusive.
                if (!IntersectRect(&overlap, &a.rect, &b.rect)) continue;
                // Overlap is allowed only when one control is a group box that wholly holds the
                // other.
                const bool held = (isGroupBox(a) && contains(a.rect, b.rect)) || (isGroupBox(b) && contains(b.rect, a.rect));
                EXPECT(held, describe(id, a) + " overlaps " + describe(id, b));
            }
        }
        DestroyWindow(dialog);
    }
}

WTEST(texts_fit_their_controls_at_arial_10) {
    // The run-time texts are gathered before the loop, because gathering them creates and destroys
    // the verification dialog.
    const std::vector<RunTimeText> texts = runTimeTexts();
    for (int id : kDialogs) {
        HWND dialog = createDialog(id);
        if (!dialog) {
            EXPECT(false, "dialog " + std::to_string(id) + " is created");
            continue;
        }
        const std::vector<Control> all = controls(dialog);
        std::string need;
        for (const Control& c : all) {
            if (c.text.empty()) continue;
            // The account heading is measured in the bold heading font even for its template text,
            // because the program gives it that font.
            const HFONT font = id == IDD_ACCOUNT && c.id == IDC_ACCOUNT_HEADING ? headingFont(c.hwnd) : nullptr;
            EXPECT(fits(c, c.text, need, font), describe(id, c) + ": the template's text needs " + need);
        }
        for (const RunTimeText& t : texts) {
            if (t.dialog != id) continue;
            const Control* c = find(all, t.control);
            EXPECT(c != nullptr, "dialog " + std::to_string(id) + " has control " + std::to_string(t.control));
            if (!c) continue;
            // The border added at run time takes 2 px of width and of height, so the control is
            // shrunk by that much to measure, then given back its template size.
            if (t.font == Font::preview) {
                // Restyled at run time: centred, with a border of one pixel on each side.
                SetWindowPos(c->hwnd, nullptr, 0, 0, c->rect.right - c->rect.left - 2, c->rect.bottom - c->rect.top - 2,
                             SWP_NOMOVE | SWP_NOZORDER);
                EXPECT(fits(*c, t.text, need, previewFont(c->hwnd)), describe(id, *c) + ": \"" + t.text + "\" needs " + need);
                SetWindowPos(c->hwnd, nullptr, 0, 0, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top,
                             SWP_NOMOVE | SWP_NOZORDER);
                continue;
            }
            // The cue flag makes fits measure a cue text as an edit's single line, in the edit's
            // font.
            EXPECT(fits(*c, t.text, need, fontFor(c->hwnd, t.font), t.font == Font::cue),
                   describe(id, *c) + ": \"" + t.text + "\" needs " + need);
            // What the screenshot shows: every run time text in place, cue texts as cue banners.
            if (t.font == Font::cue) {
                // Each byte is widened to one wide character, which matches the plain ASCII texts
                // listed. TRUE keeps the cue shown while the control has focus.
                std::wstring wide(t.text.begin(), t.text.end());
                SendMessageW(c->hwnd, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
            } else {
                // The font is set before the text, so the text is drawn in it.
                if (HFONT font = fontFor(c->hwnd, t.font)) SendMessageA(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
                SetWindowTextA(c->hwnd, t.text.c_str());
            }
        }
        if (id == IDD_COUPON) {
            HWND preview = GetDlgItem(dialog, IDC_COUPON_PREVIEW);
            // SWP_FRAMECHANGED makes the new WS_BORDER style take effect.
            SetWindowLongA(preview, GWL_STYLE, GetWindowLongA(preview, GWL_STYLE) | SS_CENTER | WS_BORDER);
            SetWindowPos(preview, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            SendMessageA(preview, WM_SETFONT, reinterpret_cast<WPARAM>(previewFont(preview)), TRUE);
            SetWindowTextA(preview, "WWWWWWWWWWWWWWWWWWWWWWWW");
        }
        // For example "dialog-<id>.png", one file per template.
        const std::string file = "dialog-" + std::to_string(id) + ".png";
        EXPECT(screenshot(dialog, file), "screenshot " + file);
        DestroyWindow(dialog);
    }
}

WTEST(checkout_logo_area_holds_the_card_bitmap) {
    HWND dialog = createDialog(IDD_CHECKOUT);
    EXPECT(dialog != nullptr, "the checkout dialog is created");
    if (dialog) {
        // The font Windows found for Arial 10 and the dialog units it gave, for the log.
        RECT units{0, 0, 4, 8};
        MapDialogRect(dialog, &units);
        char face[LF_FACESIZE] = "";
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
        GetTextFaceA(dc, sizeof face, face);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        std::printf("    dialog font %s, base units %ld x %ld px\n", face, units.right, units.bottom);
        RECT area;
        GetClientRect(GetDlgItem(dialog, IDC_CHECKOUT_LOGO), &area);
        // The logo control's client area must hold the 150 x 34 bitmap.
        EXPECT(area.right >= 150 && area.bottom >= 34,
               "the logo area is " + std::to_string(area.right) + "x" + std::to_string(area.bottom) + " px");
        DestroyWindow(dialog);
    }
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(program(), MAKEINTRESOURCEA(IDB_CARD_BITMAP), IMAGE_BITMAP, 150, 34, LR_CREATEDIBSECTION));
    EXPECT(bitmap != nullptr, "bitmap 1142 loads");
    if (!bitmap) return;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT(info.bmWidth == 150 && info.bmHeight == 34, "bitmap 1142 is 150 x 34");
    // Black is the transparent colour: the corners are black, and something is drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The top-left pixel (0,0) and bottom-right pixel (149,33) are sampled.
    EXPECT(GetPixel(dc, 0, 0) == RGB(0, 0, 0) && GetPixel(dc, 149, 33) == RGB(0, 0, 0), "the corners are black");
    int drawn = 0;
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 150; ++x) drawn += GetPixel(dc, x, y) != RGB(0, 0, 0);
    // Counts non-black pixels. More than 150 is more than one full row's worth.
    EXPECT(drawn > 150, "the logo draws something (" + std::to_string(drawn) + " pixels)");
    // The old object is put back before DeleteObject, because a bitmap still selected into a
    // device context cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

WTEST_MAIN("dialog_templates")
