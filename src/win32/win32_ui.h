// The Ui port on real windows.
#pragma once

#include "platform/platform.h"

namespace orvane {

// A window's own messages (Ui::postToSelf): message n is WM_APP + n.
inline constexpr unsigned kOwnMessageFirst = 0x8000;  // WM_APP
// The top of the range Windows sets aside for an application's own messages. ownMessage does not
// check it, so only message numbers 0 to 0x3FFF stay inside, since 0x8000 + 0x3FFF = 0xBFFF.
inline constexpr unsigned kOwnMessageLast = 0xBFFF;
// This is plain unsigned addition with no bound: ownMessage(5) is 0x8005, and ownMessage(-1) wraps
// to 0x7FFF, which is below the range.
inline unsigned ownMessage(int message) { return kOwnMessageFirst + static_cast<unsigned>(message); }

// Pixels per logical inch for a window: its monitor's where Windows tells
// (GetDpiForWindow, from Windows 10 1607), else the screen's. A null window
// gives the screen's.
int windowDpi(void* window);

// Answers a list's request for a cell's text (LVN_GETDISPINFO, A or W) from
// the cells given to Ui::listShowRows; `header` is the notification's NMHDR.
// Returns false for any other notification.
bool answerListCell(void* header);

// The class holds no state of its own. Each member overrides a Ui method, and a control is named
// by its window handle plus its control id.
class Win32Ui : public Ui {
public:
    void setText(Window w, int id, const std::string& text) override;
    std::string getText(Window w, int id, int maxChars) override;
    void setTitle(Window w, const std::string& text) override;
    void enable(Window w, int id, bool on) override;
    void show(Window w, int id, bool visible) override;
    void check(Window w, int id, bool on) override;
    bool isChecked(Window w, int id) override;
    void focus(Window w, int id) override;
    void setCueText(Window w, int id, const std::string& text) override;
    void limitText(Window w, int id, int maxChars) override;
    void setFont(Window w, int id, const std::string& face, int points, bool bold) override;

    void comboClear(Window w, int id) override;
    void comboAdd(Window w, int id, const std::string& text) override;
    void comboAddAll(Window w, int id, const TextSet& texts, std::size_t from) override;
    int comboCount(Window w, int id) override;
    std::string comboItem(Window w, int id, int index) override;
    void comboSelect(Window w, int id, int index) override;
    int comboSelected(Window w, int id) override;

    void listSetExtendedStyle(Window w, int id, unsigned style) override;
    void listAddColumn(Window w, int id, const std::string& title, int width) override;
    void listClear(Window w, int id) override;
    void listAppend(Window w, int id, const std::vector<std::string>& texts) override;
    int listCount(Window w, int id) override;
    void listSelect(Window w, int id, int row) override;
    int listSelected(Window w, int id) override;
    std::string listText(Window w, int id, int row, int column, int maxChars) override;
    void listShowRows(Window w, int id, int count, const ListCells& cells) override;

    void progressRange(Window w, int id, int low, int high, int step) override;
    void progressPos(Window w, int id, int pos) override;

    void setTimer(Window w, int id, unsigned ms) override;
    void killTimer(Window w, int id) override;

    int messageBox(Window owner, const char* text, const char* caption, unsigned style,
                   const AppMessageBoxParams* params) override;
    int runDialog(int templateId, Window owner, DialogLogic& logic) override;
    void endDialog(Window dialog, int result) override;
    Window parentOf(Window w) override;
    void setWindowIcon(Window w, int iconId) override;
    // WinInetTransport::start posts its completion notice as WM_APP + message too. A window's own
    // messages and its exchange notices therefore share one numbering, and they differ only by the
    // number each caller passes.
    void postToSelf(Window w, int message) override;
    int dpi(Window w) override;
    Window desktop() override;
    void centerOver(Window w, Window over) override;
    void enterPresses(Window dialog, int editId, int buttonId) override;

    int shellOpen(Window owner, const std::string& target) override;
    bool browseFolder(Window owner, const std::string& title, std::string& path) override;
    std::string appDataFolder() override;
    std::string formatByteSize(std::int64_t bytes) override;
    void postQuit(int code) override;

    // drawPicture takes the record only by const reference, so the record must be filled
    // beforehand, as loadPicture does through its out parameter.
    void loadPicture(const std::string& bytes, Window owner, PictureRecord& picture) override;
    void drawPicture(const PictureRecord& picture, Window w, int id) override;
    void repaint(Window w) override;
    void showBitmap(Window w, int id, int resourceId, int width, int height, std::uint32_t transparent) override;
};

}  // namespace orvane
