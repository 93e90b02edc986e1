// floor_dialog: the least a Win32 program can do to show a window under this Wine: one modal
// dialog with a line of text and an OK button, from a template built in memory. The start-up
// benchmark times it the same way as OrvanePurchase.exe (launch to its visible window): what is
// left of the program's start-up above this is the program's own.
#include <windows.h>

#include <vector>

namespace {

constexpr WORD kTextId = 100;

// Appends a string as the template wants it: UTF-16 with its terminating zero.
void addText(std::vector<WORD>& out, const wchar_t* text) {
    do out.push_back(static_cast<WORD>(*text)); while (*text++);
}

// Each item of a dialog template starts on a DWORD boundary.
void alignToDword(std::vector<WORD>& out) {
    if (out.size() % 2) out.push_back(0);
}

void addItem(std::vector<WORD>& out, DWORD style, short x, short y, short cx, short cy, WORD id, WORD classAtom,
             const wchar_t* text) {
    alignToDword(out);
    DLGITEMTEMPLATE item{WS_CHILD | WS_VISIBLE | style, 0, x, y, cx, cy, id};
    const WORD* raw = reinterpret_cast<const WORD*>(&item);
    out.insert(out.end(), raw, raw + sizeof item / sizeof(WORD));
    out.push_back(0xFFFF);  // a predefined class, by its atom
    out.push_back(classAtom);
    addText(out, text);
    out.push_back(0);  // no creation data
}

std::vector<WORD> dialogTemplate() {
    std::vector<WORD> out;
    DLGTEMPLATE dialog{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT, 0, 2, 0, 0, 160, 60};
    const WORD* raw = reinterpret_cast<const WORD*>(&dialog);
    out.insert(out.end(), raw, raw + sizeof dialog / sizeof(WORD));
    out.push_back(0);  // no menu
    out.push_back(0);  // the standard dialog class
    addText(out, L"Floor Dialog");
    out.push_back(8);  // font size (DS_SETFONT)
    addText(out, L"MS Shell Dlg");
    addItem(out, SS_LEFT, 10, 10, 140, 10, kTextId, 0x0082, L"The floor of a Win32 start.");
    addItem(out, BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 35, 50, 14, IDOK, 0x0080, L"OK");
    return out;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dialog, LOWORD(wp));
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    std::vector<WORD> dialog = dialogTemplate();
    DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(dialog.data()), nullptr, dialogProc, 0);
    return 0;
}
