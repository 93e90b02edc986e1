// Many entries added to a drop-down list box at once (the category box of a
// catalogue with a category per product): every entry arrives, in order,
// after those already there, the selection stays, and the box is drawn again
// afterwards as before.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "win32/activation.h"
#include "win32/win32_ui.h"
#include "wtest.h"

using namespace orvane;

namespace {

constexpr int kTemplate = 100;  // combo_fill_test.rc
constexpr int kBox = 1151;

Win32Ui g_ui;

// The dialog, shown, with the box holding the fixed entries and the first selected.
HWND openDialog() {
    ActivationScope scope;
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kTemplate), nullptr,
                                     [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    const Window w = reinterpret_cast<Window>(dialog);
    for (const char* fixed : {"All Categories", "My Library", "------"}) g_ui.comboAdd(w, kBox, fixed);
    g_ui.comboSelect(w, kBox, 0);
    return dialog;
}

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

std::string entry(HWND dialog, int index) {
    char text[64] = {};
    if (SendDlgItemMessageA(dialog, kBox, CB_GETLBTEXTLEN, index, 0) >= static_cast<LRESULT>(sizeof text)) return "?";
    SendDlgItemMessageA(dialog, kBox, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace

WTEST(ten_thousand_entries_arrive_in_order_after_those_there) {
    HWND dialog = openDialog();
    const Window w = reinterpret_cast<Window>(dialog);
    std::vector<std::string> texts;
    for (int i = 1; i <= 10000; ++i) texts.push_back("Category " + std::to_string(i));
    // Texts that a sorted box would move or a case-blind one drop stay where they are.
    texts.insert(texts.begin() + 5, {"", "Aardvark", "category 1", "------ "});
    TextSet set;
    for (const char* fixed : {"All Categories", "My Library", "------"}) set.insert(fixed);
    for (const std::string& text : texts) set.insert(text);
    g_ui.comboAddAll(w, kBox, set, 3);
    pump();

    CHECK_EQ(static_cast<int>(SendDlgItemMessageA(dialog, kBox, CB_GETCOUNT, 0, 0)), 3 + static_cast<int>(texts.size()));
    CHECK_EQ(entry(dialog, 2), std::string("------"));
    bool inOrder = true;
    for (std::size_t i = 0; i < texts.size() && inOrder; ++i) inOrder = entry(dialog, 3 + static_cast<int>(i)) == texts[i];
    CHECK(inOrder);
    CHECK_EQ(g_ui.comboSelected(w, kBox), 0);
    CHECK_EQ(entry(dialog, g_ui.comboSelected(w, kBox)), std::string("All Categories"));
    // Drawn as before: visible, its drop-down list scrolls over every entry, and an entry
    // added one at a time afterwards arrives as ever.
    CHECK(IsWindowVisible(GetDlgItem(dialog, kBox)));
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    CHECK(GetComboBoxInfo(GetDlgItem(dialog, kBox), &info));
    SCROLLINFO scroll = {};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_RANGE | SIF_PAGE;
    CHECK(GetScrollInfo(info.hwndList, SB_VERT, &scroll));
    CHECK_EQ(scroll.nMax, 3 + static_cast<int>(texts.size()) - 1);
    g_ui.comboAdd(w, kBox, "Last");
    CHECK_EQ(entry(dialog, 3 + static_cast<int>(texts.size())), std::string("Last"));
    g_ui.comboAddAll(w, kBox, set, set.size());
    CHECK_EQ(static_cast<int>(SendDlgItemMessageA(dialog, kBox, CB_GETCOUNT, 0, 0)), 4 + static_cast<int>(texts.size()));
    DestroyWindow(dialog);
}

WTEST_MAIN("combo_fill")
