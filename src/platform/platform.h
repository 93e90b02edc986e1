// The ports through which the portable logic reaches Windows. Each has one
// Win32 adapter (src/win32) and one fake for the native tests (tests/unit).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text_set.h"
#include "platform/exchange.h"

namespace orvane {

// An opaque window handle (an HWND in the program, a made-up number in tests).
using Window = std::uintptr_t;

struct AppMessageBoxParams;
struct PictureRecord;
class DiagLog;

// An exchange that was started; destroying it before it ended abandons it
// (whatever still arrives is dropped, and its buffers are wiped).
class PendingExchange {
public:
    virtual ~PendingExchange() = default;
    // The exchange has ended: finishing it returns at once.
    virtual bool done() = 0;
};

// Exchanges with the store server. They run off the window's thread; a wait
// for one keeps the windows painting and answering, with only Exit and the
// main window's close box acting until it ends.
class Transport {
public:
    virtual ~Transport() = default;
    // Starts an exchange. When notify is given, the window's own message
    // `message` (Ui::postToSelf numbering) is posted to it when the exchange
    // ends, so that a window can take a reply it did not wait for.
    virtual std::unique_ptr<PendingExchange> start(ExchangeRequest request, Window notify = 0, int message = 0) = 0;
    // Waits for the exchange to end (at once when it has) and gives its
    // result; once the customer has quit, every wait ends at once with Quit.
    virtual ExchangeResult finish(PendingExchange& pending) = 0;
    // A wait for an exchange is running on the window's thread: commands that
    // arrive meanwhile (other than Exit) are not carried out.
    virtual bool waiting() const = 0;
};

// The values of the settings key.
class Settings {
public:
    virtual ~Settings() = default;
    // 1 stored, -1 key open but the value not set, 0 key neither opened nor created.
    virtual int write(const std::string& name, const std::string& text) = 0;
    // 0 when the key cannot be opened (it is never created here), else 1.
    // value receives the text only when the stored value is a non-empty text
    // shorter than 255 bytes; otherwise it is left as it was.
    virtual int read(const std::string& name, std::string& value) = 0;
    // Deletes one value; false when the key cannot be opened.
    virtual bool remove(const std::string& name) = 0;
    // Binary values, for bytes that are no text: written and read whole, as
    // stored (results as for texts). bytes receives the value only when it is
    // a binary value of 1 to kSettingMaxBytes bytes; otherwise it is left as
    // it was.
    virtual int writeBytes(const std::string& name, const std::string& bytes) = 0;
    virtual int readBytes(const std::string& name, std::string& bytes) = 0;
};

// Protection of secrets at rest by the operating system, for the current
// user: what protect seals, only the same user on the same computer can open
// again.
class Protection {
public:
    virtual ~Protection() = default;
    // false when the bytes cannot be protected.
    virtual bool protect(const std::string& plain, std::string& sealed) = 0;
    // false when the sealed bytes cannot be opened: sealed for another user
    // or on another computer, or damaged.
    virtual bool unprotect(const std::string& sealed, std::string& plain) = 0;
};

// Local date and time, as the record files and the engine need them.
struct LocalTime {
    int year = 1980, month = 1, day = 1;  // month 1..12
    int weekday = 0;                      // 0 = Sunday
    int hour = 0, minute = 0, second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t ticksMs() = 0;
    virtual LocalTime localTime() = 0;
    // First character of the user's decimal separator.
    virtual char decimalSeparator() = 0;
};

// A local file opened for appending by the download engine.
class OutFile {
public:
    virtual ~OutFile() = default;
    virtual std::uint64_t length() = 0;  // length when opened plus what was written
    virtual bool write(const char* data, std::size_t size) = 0;
    // Reads size bytes at offset (the file's own bytes, to compare with what a
    // mirror sends again); false when they cannot all be read. Writing goes on
    // at the end afterwards.
    virtual bool readAt(std::uint64_t offset, char* data, std::size_t size) = 0;
    virtual void close() = 0;
};

// The file system, with Windows paths ("C:\folder\file").
class Files {
public:
    virtual ~Files() = default;
    virtual bool exists(const std::string& path) = 0;
    virtual std::int64_t size(const std::string& path) = 0;  // -1 when missing
    virtual bool remove(const std::string& path) = 0;       // false when it exists and cannot go
    virtual bool createFolder(const std::string& path) = 0; // true also when it exists
    virtual bool readText(const std::string& path, std::string& text) = 0;
    virtual bool writeText(const std::string& path, const std::string& text) = 0;
    // Opens for binary writing at the end, creating it when missing, shared
    // for reading and writing; null when it cannot be opened.
    virtual std::unique_ptr<OutFile> openForAppend(const std::string& path) = 0;
    // Gives the file at from the name to, replacing a file already there in
    // one step; false (and nothing changed) when it cannot, e.g. when the
    // file at to is in use.
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Bytes the user may still write on the drive that holds the folder; -1
    // when that cannot be told.
    virtual std::int64_t freeSpace(const std::string& folder) = 0;
};

// One HTTP reply of a download mirror, read in blocks.
class RangeReply {
public:
    virtual ~RangeReply() = default;
    virtual int status() = 0;                               // HTTP status code, 0 when unknown
    virtual bool contentLength(std::uint64_t& length) = 0;  // false when absent
    virtual bool contentRange(std::string& text) = 0;       // at most 1000 bytes; false when absent
    // The mirror's own marks of the file's content (validators): ETag and
    // Last-Modified, at most 1000 bytes each; false when absent.
    virtual bool etag(std::string& text) = 0;
    virtual bool lastModified(std::string& text) = 0;
    virtual std::size_t available() = 0;                    // bytes ready to read now, 0 when unknown
    // Reads up to max bytes: the count, 0 at the end of the data, -1 on a failed read.
    virtual long read(char* buffer, std::size_t max) = 0;
};

// The download engine's HTTP side.
class RangeSource {
public:
    virtual ~RangeSource() = default;
    // Requests url from offset on ("Range: bytes=offset-"). Returns 0 and the
    // reply; 1 when the root handle fails; 2 when the host cannot be reached
    // (error receives the Windows error code); 3 when the URL cannot be opened.
    virtual int open(const std::string& url, std::uint64_t offset, std::unique_ptr<RangeReply>& reply,
                     unsigned long& error) = 0;
};

// The logic of one dialog, driven by the Win32 dialog procedure (or a test).
class DialogLogic {
public:
    virtual ~DialogLogic() = default;
    virtual void onInit(Window dialog) = 0;
    // Returns true when the command was handled.
    virtual bool onCommand(Window dialog, int id, int code) = 0;
    virtual bool onNotify(Window /*dialog*/, int /*id*/, int /*code*/) { return false; }
    // A read-only text that this dialog paints on a white background.
    virtual bool paintsOnWhite(int /*id*/) const { return false; }
};

// Notification codes the logic reacts to (the values of commctrl.h).
inline constexpr int kNmClick = -2;
inline constexpr int kNmReturn = -4;
inline constexpr int kLvnItemChanged = -101;
inline constexpr int kCbnSelChange = 1;
inline constexpr int kBnClicked = 0;
inline constexpr int kEnChange = 0x300;

// The cells of a list's rows, asked for one at a time (see Ui::listShowRows).
class ListCells {
public:
    virtual ~ListCells() = default;
    // The text of a column (0 the first) of a row; empty for a row that is gone.
    virtual std::string cell(int row, int column) const = 0;
};

// What the logic does to windows, by window and control id.
class Ui {
public:
    virtual ~Ui() = default;

    virtual void setText(Window w, int id, const std::string& text) = 0;
    // At most maxChars characters of a control's text; kWholeText reads all
    // of it, however long (a text set by the program may be longer than what
    // typing into the field allows).
    static constexpr int kWholeText = -1;
    virtual std::string getText(Window w, int id, int maxChars) = 0;
    virtual void setTitle(Window w, const std::string& text) = 0;
    virtual void enable(Window w, int id, bool on) = 0;
    virtual void show(Window w, int id, bool visible) = 0;
    virtual void check(Window w, int id, bool on) = 0;
    virtual bool isChecked(Window w, int id) = 0;
    virtual void focus(Window w, int id) = 0;
    // Edit fields: the grey hint shown while the field is empty and not
    // focused (ANSI text).
    virtual void setCueText(Window w, int id, const std::string& text) = 0;
    // The most characters an edit field (or a combo box's edit) takes from typing or pasting.
    virtual void limitText(Window w, int id, int maxChars) = 0;
    // Gives a control a font of the screen's resolution (bold: weight 700);
    // the font lives as long as the program.
    virtual void setFont(Window w, int id, const std::string& face, int points, bool bold) = 0;

    // Drop-down combo boxes.
    virtual void comboClear(Window w, int id) = 0;
    virtual void comboAdd(Window w, int id, const std::string& text) = 0;
    // Adds texts[from], texts[from + 1]... at the end, in order, as one
    // change of the box (it is not redrawn for each): for thousands of
    // entries. Nothing when there are none from there.
    virtual void comboAddAll(Window w, int id, const TextSet& texts, std::size_t from) = 0;
    virtual int comboCount(Window w, int id) = 0;
    virtual std::string comboItem(Window w, int id, int index) = 0;
    virtual void comboSelect(Window w, int id, int index) = 0;
    virtual int comboSelected(Window w, int id) = 0;  // -1 for none

    // Report-style list view.
    virtual void listSetExtendedStyle(Window w, int id, unsigned style) = 0;
    virtual void listAddColumn(Window w, int id, const std::string& title, int width) = 0;
    virtual void listClear(Window w, int id) = 0;
    virtual void listAppend(Window w, int id, const std::vector<std::string>& texts) = 0;
    virtual int listCount(Window w, int id) = 0;
    virtual void listSelect(Window w, int id, int row) = 0;  // selected and focused
    virtual int listSelected(Window w, int id) = 0;          // -1 for none
    virtual std::string listText(Window w, int id, int row, int column, int maxChars) = 0;
    // A list made to ask for its cells (the product list: its template gives it
    // LVS_OWNERDATA) keeps no text of its own: it shows `count` rows and asks
    // `cells` for each cell it paints or is asked for. `cells` must outlive the
    // rows, until the next call or a listClear.
    virtual void listShowRows(Window w, int id, int count, const ListCells& cells) = 0;

    // Progress bar.
    virtual void progressRange(Window w, int id, int low, int high, int step) = 0;
    virtual void progressPos(Window w, int id, int pos) = 0;

    virtual void setTimer(Window w, int id, unsigned ms) = 0;
    virtual void killTimer(Window w, int id) = 0;

    // Prompts and dialogs.
    virtual int messageBox(Window owner, const char* text, const char* caption, unsigned style,
                           const AppMessageBoxParams* params) = 0;
    virtual int runDialog(int templateId, Window owner, DialogLogic& logic) = 0;
    virtual void endDialog(Window dialog, int result) = 0;
    virtual Window parentOf(Window w) = 0;  // null when none
    // The window's big and small icon, from an icon resource of the program.
    virtual void setWindowIcon(Window w, int iconId) = 0;
    // Posts one of the window's own messages (numbered from 0). It arrives
    // through the message loop, after the paints the window has pending.
    // While the window waits for the store, its own messages are held back
    // until the wait ends (they may start work), except those numbered from
    // kFirstDrawingMessage on, which only draw what has arrived.
    virtual void postToSelf(Window w, int message) = 0;
    // Pixels per logical inch of the screen the window is on (96 at 100 %).
    virtual int dpi(Window w) = 0;
    virtual Window desktop() = 0;
    virtual void centerOver(Window w, Window over) = 0;
    // Makes Enter in an edit field press a button of the same dialog.
    virtual void enterPresses(Window dialog, int editId, int buttonId) = 0;

    // Shell.
    virtual int shellOpen(Window owner, const std::string& target) = 0;  // > 32 on success
    virtual bool browseFolder(Window owner, const std::string& title, std::string& path) = 0;
    virtual std::string appDataFolder() = 0;
    virtual std::string formatByteSize(std::int64_t bytes) = 0;
    virtual void postQuit(int code) = 0;

    // Pictures.
    virtual void loadPicture(const std::string& bytes, Window owner, PictureRecord& picture) = 0;
    virtual void drawPicture(const PictureRecord& picture, Window w, int id) = 0;
    // Paints the window again (what its paint draws has changed).
    virtual void repaint(Window w) = 0;
    // Shows a bitmap resource, loaded at width x height, in a control at its
    // top-left corner whenever the control is painted; pixels of the
    // transparent colour (0xBBGGRR) let the background through. A bitmap that
    // cannot be loaded shows nothing.
    virtual void showBitmap(Window w, int id, int resourceId, int width, int height, std::uint32_t transparent) = 0;
};

// A window's own messages from this number on only draw what has arrived (a
// picture): they are handled even while the window waits for the store.
inline constexpr int kFirstDrawingMessage = 0x100;

// The ports in use; set by WinMain or by a test.
struct Platform {
    Transport* transport = nullptr;
    Settings* settings = nullptr;
    Protection* protection = nullptr;
    Clock* clock = nullptr;
    Files* files = nullptr;
    Ui* ui = nullptr;
    RangeSource* ranges = nullptr;
    DiagLog* log = nullptr;  // the diagnostic log (platform/diag_log.h); none: nothing is logged
};

Platform& platform();

}  // namespace orvane
