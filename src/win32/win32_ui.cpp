/*
 * Implements the program's Ui service on Win32. Controls are addressed by dialog and ID; modal
 * dialogs are driven by a DialogLogic through one shared dialog procedure; and a few controls are
 * subclassed, such as edits that press a button on Enter and controls that paint a bitmap. The
 * state of these subclassed controls lives in window properties and is freed on WM_NCDESTROY.
 * Lists that ask for their cells get text from answerListCell, which reads a ListCells object
 * attached to the list. While win32::pumping is true, commands in dialogs are dropped, and once
 * quitting is noted no new dialog or message box opens. Pictures decoded by the picture loader are
 * copied straight onto a control's device context.
 */
#include "win32/win32_ui.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "win32/activation.h"
#include "win32/app_message_box.h"
#include "win32/message_pump.h"
#include "win32/picture_loader.h"
#include "platform/diag_log.h"
#include "platform/font_height.h"

namespace orvane {

namespace {

HWND hwnd(Window w) { return reinterpret_cast<HWND>(w); }
HWND item(Window w, int id) { return GetDlgItem(hwnd(w), id); }
// Sends to a control by its ID. Both parameters default to 0 for messages that need none.
LRESULT send(Window w, int id, UINT message, WPARAM wp = 0, LPARAM lp = 0) {
    return SendDlgItemMessageA(hwnd(w), id, message, wp, lp);
}

// Every dialog of the program ends with 0 for anything but its success.
constexpr INT_PTR kDialogFailed = 0;

// Hands one message to the dialog's logic. An exception thrown inside (memory
// exhausted) must not unwind through Windows' own frames, which ends the
// process: it ends the dialog with its failure result, as a failure inside
// any operation of the program does.
template <class Call>
INT_PTR guarded(HWND dialog, Call call) {
    try {
        return call();
    } catch (...) {
        logEvent(LogEvent::Failure, {{"where", "dialog"}, {"what", "an operation of the dialog failed; it was closed"}});
        // TRUE reports the message as handled, so Windows does nothing more with it for a dialog
        // that is already ending.
        EndDialog(dialog, kDialogFailed);
        return TRUE;
    }
}

// Dialog procedure shared by every modal dialog: hands the messages to the
// dialog's logic object, kept in the window's user data.
INT_PTR CALLBACK logicDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG stores the logic, so messages that arrive earlier go through the
    // null checks below.
    auto* logic = reinterpret_cast<DialogLogic*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    const Window w = reinterpret_cast<Window>(dialog);
    switch (message) {
    case WM_INITDIALOG:
        // lp is the DialogLogic that runDialog passed through DialogBoxParam. It is stored before
        // onInit runs so that messages sent during onInit reach it.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lp);
        return guarded(dialog, [&]() -> INT_PTR {
            reinterpret_cast<DialogLogic*>(lp)->onInit(w);
            // FALSE tells Windows not to set the default focus, which leaves focus to whatever
            // onInit chose.
            return FALSE;
        });
    case WM_COMMAND:
        // While the dialog (or the program) waits for the store, what the
        // customer does in it waits too: a second click must not send the
        // request again or act on a screen that is about to change.
        if (win32::pumping()) return TRUE;
        // The logic's answer tells Windows whether the command was handled.
        return guarded(dialog, [&]() -> INT_PTR { return logic && logic->onCommand(w, LOWORD(wp), HIWORD(wp)); });
    case WM_NOTIFY:
        return guarded(dialog, [&]() -> INT_PTR {
            // List cell requests are answered even during a wait, so lists still paint. Only other
            // notifications are dropped while pumping.
            if (answerListCell(reinterpret_cast<void*>(lp))) return TRUE;
            if (win32::pumping()) return TRUE;
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lp);
            return logic && logic->onNotify(w, static_cast<int>(header->idFrom), static_cast<int>(header->code));
        });
    case WM_CTLCOLORSTATIC:
        // Statics that the logic names get a white background. The stock brush never needs
        // freeing, and FALSE keeps the default colours for every other static.
        if (logic && logic->paintsOnWhite(GetDlgCtrlID(reinterpret_cast<HWND>(lp)))) {
            SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Window property names under which a subclassed edit keeps its button ID and its original
// procedure.
const char kEnterButtonProp[] = "OrvaneEnterButton";
const char kEnterOldProcProp[] = "OrvaneEnterOldProc";

// An edit field that presses a button of its dialog when asked for its dialog
// code with the Enter key, then behaves as before.
LRESULT CALLBACK enterEditProc(HWND edit, UINT message, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(GetPropA(edit, kEnterOldProcProp));
    // The dialog manager asks the edit for its code with wp set to the key pressed. The button is
    // clicked right then, and the message still reaches the original procedure.
    if (message == WM_GETDLGCODE && wp == VK_RETURN) {
        int button = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(edit, kEnterButtonProp)));
        HWND dialog = GetParent(edit);
        // Sent, not posted, so the click is handled before the key is. It is shaped like a real
        // click: BN_CLICKED with the button's handle.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    }
    // On the edit's last message the original procedure and the properties are restored. old was
    // read earlier, so the call below still reaches it.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropA(edit, kEnterOldProcProp);
        RemovePropA(edit, kEnterButtonProp);
    }
    return CallWindowProcA(old, edit, message, wp, lp);
}

const char kBitmapProp[] = "OrvaneBitmap";

// A bitmap a control shows: loaded once into a memory device context, drawn
// on every paint of the control, freed with the control.
struct ControlBitmap {
    // Holds bitmap selected into it for painting.
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    // The DC's original object, which is put back before the DC is deleted.
    HGDIOBJ previous = nullptr;
    int width = 0, height = 0;
    // Colour key: pixels of this colour are skipped, so the button face shows through.
    COLORREF transparent = 0;
    WNDPROC oldProc = nullptr;
};

LRESULT CALLBACK bitmapControlProc(HWND control, UINT message, WPARAM wp, LPARAM lp) {
    // Always present, because showBitmap sets the property before it installs this procedure.
    auto* shown = static_cast<ControlBitmap*>(GetPropA(control, kBitmapProp));
    const WNDPROC old = shown->oldProc;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(control, &ps);
        RECT area;
        GetClientRect(control, &area);
        // The whole client area is filled with the button face first. The bitmap is then drawn at
        // the top left, and the control's own painting is skipped.
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
        GdiTransparentBlt(dc, 0, 0, shown->width, shown->height, shown->memory, 0, 0, shown->width, shown->height,
                          shown->transparent);
        EndPaint(control, &ps);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropA(control, kBitmapProp);
        // The original object is selected back before the DC and the bitmap are deleted, then the
        // record itself is freed.
        SelectObject(shown->memory, shown->previous);
        DeleteDC(shown->memory);
        DeleteObject(shown->bitmap);
        delete shown;
    }
    return CallWindowProcA(old, control, message, wp, lp);
}

}  // namespace

void Win32Ui::setText(Window w, int id, const std::string& text) { SetDlgItemTextA(hwnd(w), id, text.c_str()); }

std::string Win32Ui::getText(Window w, int id, int maxChars) {
    // kWholeText asks for the text's current length.
    if (maxChars == kWholeText) maxChars = GetWindowTextLengthA(item(w, id));
    // One extra character for the terminator. With maxChars 4, the text "123456" reads as "1234".
    std::vector<char> buffer(static_cast<std::size_t>(maxChars) + 1, '\0');
    GetDlgItemTextA(hwnd(w), id, buffer.data(), maxChars + 1);
    std::string text = buffer.data();
    // A text read from a field (a card number) leaves no copy behind.
    SecureZeroMemory(buffer.data(), buffer.size());
    return text;
}

void Win32Ui::setTitle(Window w, const std::string& text) { SetWindowTextA(hwnd(w), text.c_str()); }
void Win32Ui::enable(Window w, int id, bool on) { EnableWindow(item(w, id), on ? TRUE : FALSE); }
void Win32Ui::show(Window w, int id, bool visible) { ShowWindow(item(w, id), visible ? SW_SHOW : SW_HIDE); }
void Win32Ui::check(Window w, int id, bool on) { CheckDlgButton(hwnd(w), id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Win32Ui::isChecked(Window w, int id) { return IsDlgButtonChecked(hwnd(w), id) == BST_CHECKED; }
void Win32Ui::focus(Window w, int id) { SetFocus(item(w, id)); }

void Win32Ui::setCueText(Window w, int id, const std::string& text) {
    // The edit of common controls 6 takes its cue text as a wide string.
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return;
    std::vector<wchar_t> wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    // FALSE hides the cue text while the field has focus.
    send(w, id, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(wide.data()));
}

void Win32Ui::setFont(Window w, int id, const std::string& face, int points, bool bold) {
    HDC screen = GetDC(nullptr);
    // The height in pixels comes from the point size and the screen's logical pixels per inch.
    const int height = fontHeight(points, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    const int weight = bold ? FW_BOLD : FW_NORMAL;
    // One font per face, height and weight for the life of the program: a
    // dialog opened again reuses it instead of making another.
    struct Made {
        std::string face;
        int height, weight;
        HFONT font;
    };
    // Never freed, so a control never keeps a font that has been deleted. Lookup is a linear
    // search.
    static std::vector<Made> made;
    HFONT font = nullptr;
    for (const Made& m : made)
        if (m.face == face && m.height == height && m.weight == weight) font = m.font;
    if (!font) {
        font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face.c_str());
        if (!font) return;
        made.push_back({face, height, weight, font});
    }
    // TRUE redraws the control in the new font at once.
    send(w, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Win32Ui::limitText(Window w, int id, int maxChars) {
    char kind[16] = {};
    // The class name is cut at 15 characters, which still fits "ComboBox". Every other class gets
    // the edit's limit message.
    GetClassNameA(item(w, id), kind, sizeof kind);
    send(w, id, lstrcmpiA(kind, "ComboBox") == 0 ? CB_LIMITTEXT : EM_LIMITTEXT, static_cast<WPARAM>(maxChars));
}

void Win32Ui::comboClear(Window w, int id) { send(w, id, CB_RESETCONTENT); }
void Win32Ui::comboAdd(Window w, int id, const std::string& text) {
    send(w, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
// Adds entries from index from onward, after those already in the box. Nothing is added when from
// is past the end.
void Win32Ui::comboAddAll(Window w, int id, const TextSet& texts, std::size_t from) {
    if (from >= texts.size()) return;
    // Measured under Wine 8 with 10,000 entries: one SendDlgItemMessage per
    // entry takes 110-490 ms (each looks the box up among the window's
    // children again), messages to the box itself 40-55 ms, and with the
    // box's redrawing off while they go in 10-14 ms. The storage asked for
    // up front is what Windows advises for many entries (neutral under Wine).
    HWND box = item(w, id);
    if (!box) return;
    std::size_t bytes = 0;
    // Counts each entry as wide characters plus a terminator; for example, "abc" needs 8 bytes.
    for (std::size_t i = from; i < texts.size(); ++i) bytes += (texts[i].size() + 1) * sizeof(wchar_t);
    SendMessageA(box, CB_INITSTORAGE, texts.size() - from, static_cast<LPARAM>(bytes));
    SendMessageA(box, WM_SETREDRAW, FALSE, 0);
    // Each entry is copied into one reused string to get a terminated C string without allocating
    // per entry.
    std::string text;  // each entry as a C string
    for (std::size_t i = from; i < texts.size(); ++i) {
        text.assign(texts[i]);
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageA(box, WM_SETREDRAW, TRUE, 0);
    // Redrawing back on does not paint what was missed meanwhile.
    InvalidateRect(box, nullptr, TRUE);
}
int Win32Ui::comboCount(Window w, int id) { return static_cast<int>(send(w, id, CB_GETCOUNT)); }
std::string Win32Ui::comboItem(Window w, int id, int index) {
    LRESULT length = send(w, id, CB_GETLBTEXTLEN, index);
    // An index that does not exist gives an empty text.
    if (length == CB_ERR) return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    send(w, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.data();
}
void Win32Ui::comboSelect(Window w, int id, int index) { send(w, id, CB_SETCURSEL, index); }
int Win32Ui::comboSelected(Window w, int id) {
    LRESULT index = send(w, id, CB_GETCURSEL);
    // No selection, or a failed query, gives -1.
    return index == CB_ERR ? -1 : static_cast<int>(index);
}

void Win32Ui::listSetExtendedStyle(Window w, int id, unsigned style) {
    send(w, id, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style);
}

void Win32Ui::listAddColumn(Window w, int id, const std::string& title, int width) {
    // The new column goes after the existing ones, which the header counts. A list without a
    // header starts at column 0.
    HWND header = reinterpret_cast<HWND>(send(w, id, LVM_GETHEADER));
    int index = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char*>(title.c_str());
    column.cx = width;
    column.iSubItem = index;
    send(w, id, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// The cells that a list made to ask for them shows, kept on the list itself.
const char kListCellsProp[] = "OrvaneListCells";

void Win32Ui::listClear(Window w, int id) {
    send(w, id, LVM_DELETEALLITEMS);
    // The cells pointer is dropped along with the rows, so later cell requests get empty text.
    RemovePropA(item(w, id), kListCellsProp);
}

void Win32Ui::listShowRows(Window w, int id, int count, const ListCells& cells) {
    send(w, id, LVM_DELETEALLITEMS);
    // The cells are referenced, not copied. They must outlive the list's requests until the next
    // listShowRows or listClear.
    SetPropA(item(w, id), kListCellsProp, const_cast<ListCells*>(&cells));
    // Only the row count is set. The list then asks for each visible cell through LVN_GETDISPINFO.
    send(w, id, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
}

// True for any display-info notification, so the dialog procedure reports it as handled. False for
// every other notification.
bool answerListCell(void* header) {
    const NMHDR* h = static_cast<const NMHDR*>(header);
    if (h->code != LVN_GETDISPINFOA && h->code != LVN_GETDISPINFOW) return false;
    // A and W share the layout up to the text pointer; only the text's width differs.
    LVITEMA& cell = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
    // A request that wants no text, or gives no buffer, is handled without writing anything.
    if (!(cell.mask & LVIF_TEXT) || !cell.pszText || cell.cchTextMax <= 0) return true;
    const auto* cells = static_cast<const ListCells*>(GetPropA(h->hwndFrom, kListCellsProp));
    // Empty text when no cells are attached to the list.
    const std::string text = cells ? cells->cell(cell.iItem, cell.iSubItem) : std::string();
    if (h->code == LVN_GETDISPINFOA) {
        // Truncated to the buffer, terminator included: with cchTextMax 5, four characters are
        // copied.
        lstrcpynA(cell.pszText, text.c_str(), cell.cchTextMax);
    } else {
        const int size = static_cast<int>(text.size());
        // Converted without a terminator because the size is explicit. wstring adds its own
        // terminator.
        std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), size, nullptr, 0)),
                          L'\0');
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), size, wide.data(), static_cast<int>(wide.size()));
        lstrcpynW(reinterpret_cast<wchar_t*>(cell.pszText), wide.c_str(), cell.cchTextMax);
    }
    return true;
}

void Win32Ui::listAppend(Window w, int id, const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    LVITEMA row = {};
    row.mask = LVIF_TEXT;
    // The row is inserted at the current count, which puts it last. Its first text fills column 0.
    row.iItem = listCount(w, id);
    row.pszText = const_cast<char*>(texts[0].c_str());
    int index = static_cast<int>(send(w, id, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
    // The remaining texts go into columns 1 onward of the row the list reports having inserted.
    for (std::size_t column = 1; column < texts.size(); ++column) {
        LVITEMA cell = {};
        cell.iSubItem = static_cast<int>(column);
        cell.pszText = const_cast<char*>(texts[column].c_str());
        send(w, id, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&cell));
    }
}

int Win32Ui::listCount(Window w, int id) { return static_cast<int>(send(w, id, LVM_GETITEMCOUNT)); }

void Win32Ui::listSelect(Window w, int id, int row) {
    LVITEMA state = {};
    // The row is both selected and focused. Only these two state bits change.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    send(w, id, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    // FALSE scrolls until the whole row is visible.
    send(w, id, LVM_ENSUREVISIBLE, row, FALSE);
}

int Win32Ui::listSelected(Window w, int id) {
    // The search starts before the first row. -1 when no row is selected.
    return static_cast<int>(send(w, id, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::string Win32Ui::listText(Window w, int id, int row, int column, int maxChars) {
    // maxChars characters plus a terminator. Longer cell text is cut to fit.
    std::vector<char> buffer(static_cast<std::size_t>(maxChars) + 1, '\0');
    LVITEMA cell = {};
    cell.iSubItem = column;
    cell.pszText = buffer.data();
    cell.cchTextMax = maxChars + 1;
    send(w, id, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&cell));
    return buffer.data();
}

void Win32Ui::progressRange(Window w, int id, int low, int high, int step) {
    // MAKELPARAM packs two 16-bit values, which limits low and high to 0 through 65535.
    send(w, id, PBM_SETRANGE, 0, MAKELPARAM(low, high));
    send(w, id, PBM_SETSTEP, step);
}
void Win32Ui::progressPos(Window w, int id, int pos) { send(w, id, PBM_SETPOS, pos); }

// With no callback, the timer posts WM_TIMER with id to the window's own procedure.
void Win32Ui::setTimer(Window w, int id, unsigned ms) { SetTimer(hwnd(w), id, ms, nullptr); }
void Win32Ui::killTimer(Window w, int id) { KillTimer(hwnd(w), id); }

int Win32Ui::messageBox(Window owner, const char* text, const char* caption, unsigned style,
                        const AppMessageBoxParams* params) {
    // Once the program is ending, nothing more is asked or said: the box
    // would only flash and close on the quit message.
    if (win32::quitRequested()) return -1;
    // A null caption is logged as "Error". The box itself still gets the null caption.
    logEvent(LogEvent::MessageBox, {{"caption", caption ? caption : "Error"}, {"text", text}});
    return AppMessageBox(hwnd(owner), text, caption, style, params);
}

int Win32Ui::runDialog(int templateId, Window owner, DialogLogic& logic) {
    if (win32::quitRequested()) return -1;
    // Held for as long as the dialog runs. The result is what EndDialog gave, or -1 when quitting.
    ActivationScope scope;
    return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), hwnd(owner),
                                            logicDialogProc, reinterpret_cast<LPARAM>(&logic)));
}

void Win32Ui::endDialog(Window dialog, int result) { EndDialog(hwnd(dialog), result); }
Window Win32Ui::parentOf(Window w) { return reinterpret_cast<Window>(GetParent(hwnd(w))); }

void Win32Ui::setWindowIcon(Window w, int iconId) {
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId));
    if (!icon) return;
    SendMessageA(hwnd(w), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SendMessageA(hwnd(w), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

// Posted, so it is handled after the current message returns.
void Win32Ui::postToSelf(Window w, int message) { PostMessageA(hwnd(w), ownMessage(message), 0, 0); }

int windowDpi(void* window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up once at run time, because user32 may not export it.
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow && window)
        if (UINT dpi = dpiForWindow(static_cast<HWND>(window))) return static_cast<int>(dpi);
    // When there is no function, no window or a result of 0, the screen's logical pixels per inch
    // are used, and 96 if that fails.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int Win32Ui::dpi(Window w) { return windowDpi(hwnd(w)); }
Window Win32Ui::desktop() { return reinterpret_cast<Window>(GetDesktopWindow()); }

void Win32Ui::centerOver(Window w, Window over) {
    RECT parent, self;
    if (!GetWindowRect(hwnd(over), &parent) || !GetWindowRect(hwnd(w), &self)) return;
    int width = self.right - self.left, height = self.bottom - self.top;
    // Centres w on over. For example, over spanning 0 to 800 and w 300 wide give left 250. The
    // same is done vertically.
    int left = parent.left + ((parent.right - parent.left) - width) / 2;
    int top = parent.top + ((parent.bottom - parent.top) - height) / 2;
    SetWindowPos(hwnd(w), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Ui::enterPresses(Window dialog, int editId, int buttonId) {
    HWND edit = item(dialog, editId);
    // An edit is subclassed only once. A later call, even with another button, changes nothing.
    if (!edit || GetPropA(edit, kEnterOldProcProp)) return;
    SetPropA(edit, kEnterButtonProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(buttonId)));
    LONG_PTR old = SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(enterEditProc));
    SetPropA(edit, kEnterOldProcProp, reinterpret_cast<HANDLE>(old));
}

int Win32Ui::shellOpen(Window owner, const std::string& target) {
    // The value ShellExecute returns is passed on unchanged. Values above 32 mean success.
    return static_cast<int>(reinterpret_cast<INT_PTR>(
        ShellExecuteA(hwnd(owner), "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL)));
}

bool Win32Ui::browseFolder(Window owner, const std::string& title, std::string& path) {
    BROWSEINFOA info = {};
    info.hwndOwner = hwnd(owner);
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
    if (!list) return false;
    char buffer[MAX_PATH] = {};
    // Fails for a folder that is not in the file system, or when the path comes back empty.
    bool ok = SHGetPathFromIDListA(list, buffer) && buffer[0];
    // The item list is freed in every case.
    CoTaskMemFree(list);
    if (ok) path = buffer;
    return ok;
}

std::string Win32Ui::appDataFolder() {
    char buffer[MAX_PATH] = {};
    // Empty text when the folder cannot be found.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, buffer))) return {};
    return buffer;
}

std::string Win32Ui::formatByteSize(std::int64_t bytes) {
    char buffer[20] = {};
    // A size in readable units, such as "1.5 KB", formatted as the system does.
    StrFormatByteSize64A(bytes, buffer, sizeof buffer);
    return buffer;
}

void Win32Ui::postQuit(int code) {
    // Noted before posting, so waits, dialogs and message boxes see the program ending at once.
    win32::noteQuit();
    PostQuitMessage(code);
}

void Win32Ui::loadPicture(const std::string& bytes, Window owner, PictureRecord& picture) {
    loadPictureRecord(bytes, hwnd(owner), picture);
    // Logged only when bytes came in and nothing could be shown. No bytes means no picture was
    // expected.
    if (!bytes.empty() && !picture.memoryDc)
        logEvent(LogEvent::Failure, {{"where", "picture"}, {"what", "a picture the store sent could not be shown"},
                                     {"code", bytes.size()}});
}

void Win32Ui::drawPicture(const PictureRecord& picture, Window w, int id) {
    HWND target = item(w, id);
    if (!target) return;
    HDC dc = GetDC(target);
    // What the previous picture left is cleared first: an empty picture (one
    // that could not be fetched or decoded) and a smaller one leave nothing
    // of another product behind.
    RECT area;
    GetClientRect(target, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    // Copied onto the control at the record's position and size. An empty record leaves only the
    // fill.
    if (picture.memoryDc)
        BitBlt(dc, picture.x, picture.y, picture.width, picture.height, static_cast<HDC>(picture.memoryDc), 0, 0,
               SRCCOPY);
    ReleaseDC(target, dc);
}

// FALSE keeps the background, and the window repaints on its next WM_PAINT.
void Win32Ui::repaint(Window w) { InvalidateRect(hwnd(w), nullptr, FALSE); }

void Win32Ui::showBitmap(Window w, int id, int resourceId, int width, int height, std::uint32_t transparent) {
    HWND control = item(w, id);
    // Only once per control: one that already shows a bitmap is left as it is.
    if (!control || GetPropA(control, kBitmapProp)) return;
    auto bitmap = static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId), IMAGE_BITMAP, width, height, 0));
    if (!bitmap) return;
    HDC controlDc = GetDC(control);
    HDC memory = CreateCompatibleDC(controlDc);
    ReleaseDC(control, controlDc);
    if (!memory) {
        DeleteObject(bitmap);
        return;
    }
    auto* shown = new ControlBitmap;
    shown->memory = memory;
    shown->bitmap = bitmap;
    // The DC's original object is kept so that the NCDESTROY handler can restore it.
    shown->previous = SelectObject(memory, bitmap);
    shown->width = width;
    shown->height = height;
    shown->transparent = static_cast<COLORREF>(transparent);
    // The property is set before subclassing, so the new procedure finds it from its very first
    // message.
    SetPropA(control, kBitmapProp, shown);
    shown->oldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bitmapControlProc)));
    // Erases and repaints the control so that the bitmap appears.
    InvalidateRect(control, nullptr, TRUE);
}

}  // namespace orvane
