// Fakes for every port, and a fixture that installs them on a fresh AgentState.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_state.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "msgbox/app_message_box_params.h"

namespace orvane::test {

class FakeUi;

// Scripted replies by URL path (the part after the host); records every
// request. An exchange ends as soon as it is started.
class FakeTransport : public Transport {
public:
    struct Request {
        bool secure;
        std::string url;
        std::string body;
        ExchangeLimits limits;
    };
    std::vector<Request> requests;
    // Replies handed out in order for a path; when none is queued the
    // standing reply (or an empty one) is given.
    std::map<std::string, std::deque<std::string>> queued;
    std::map<std::string, std::string> standing;
    std::function<std::string(const Request&)> responder;  // takes precedence when set
    bool offline = false;  // no request reaches the store: every exchange ends without being sent
    // Ends that are not an answer, handed out in order for a path before any
    // reply: the exchange then ends so, with an empty reply (sent unless
    // NotSent). Answered in the queue lets that request be answered as usual.
    std::map<std::string, std::deque<ExchangeOutcome>> faults;
    // Paths whose exchanges have not ended yet (done() is false) while the
    // path is here; a wait for one (finish) still gives its result.
    std::set<std::string> onItsWay;
    // Gets the posts of exchanges started with a window to tell (set by AgentTest).
    FakeUi* ui = nullptr;
    bool waitingNow = false;  // what waiting() answers
    int finishes = 0;         // waits for an exchange (finish calls)

    void reply(const std::string& path, const std::string& text) { standing[path] = text; }
    void replyOnce(const std::string& path, const std::string& text) { queued[path].push_back(text); }
    void fault(const std::string& path, ExchangeOutcome outcome) { faults[path].push_back(outcome); }

    static std::string pathOf(const std::string& url);
    std::unique_ptr<PendingExchange> start(ExchangeRequest request, Window notify = 0, int message = 0) override;
    ExchangeResult finish(PendingExchange& pending) override;
    bool waiting() const override { return waitingNow; }

    int count(const std::string& path) const;
    std::vector<Request> to(const std::string& path) const;

private:
    ExchangeResult answer(const Request& request);
};

class FakeSettings : public Settings {
public:
    std::map<std::string, std::string> values;  // text values
    std::map<std::string, std::string> binary;  // binary values (a name is in one map at most)
    bool keyExists = true;   // false: as on a first start, until a write creates it
    bool writable = true;    // false: every write fails with -1
    bool creatable = true;   // false: a missing key can be neither opened nor created (writes give 0)

    int write(const std::string& name, const std::string& text) override;
    int read(const std::string& name, std::string& value) override;
    bool remove(const std::string& name) override;
    int writeBytes(const std::string& name, const std::string& bytes) override;
    int readBytes(const std::string& name, std::string& bytes) override;
    bool empty() const { return values.empty() && binary.empty(); }
};

// Seals reversibly, so that a test can make and check a sealed value:
// "sealed:" + the user + ":" + each byte of the secret turned (XOR 0x5A) +
// a check byte (the sum of the secret's bytes). Opening fails for another
// user's seal and for a damaged one, as with Windows.
class FakeProtection : public Protection {
public:
    std::string user = "dana";  // whose seals this one opens
    bool available = true;      // false: protecting fails

    static std::string seal(const std::string& user, const std::string& secret);
    bool protect(const std::string& plain, std::string& sealed) override;
    bool unprotect(const std::string& sealed, std::string& plain) override;
};

class FakeClock : public Clock {
public:
    // Atomic: the download worker and its reader read it while a test moves it.
    std::atomic<std::uint64_t> now{1000};
    LocalTime time;
    char separator = '.';
    std::uint64_t step = 0;  // added after every reading, to make time pass
    std::uint64_t ticksMs() override { return now.fetch_add(step); }
    LocalTime localTime() override { return time; }
    char decimalSeparator() override { return separator; }
};

class FakeFiles : public Files {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::set<std::string> locked;  // cannot be removed or opened
    std::int64_t freeBytes = -1;    // what freeSpace() answers for every folder
    std::vector<std::string> freeSpaceAsked;  // the folders it was asked about

    // The download worker writes through the fake while the window's thread
    // asks about files (the status of a part file): every call takes this
    // lock. A test reads the members directly only while no worker writes.
    struct Lock {
        std::mutex mutex;
        Lock() = default;
        Lock(const Lock&) {}
        Lock& operator=(const Lock&) { return *this; }
    };
    mutable Lock lock;

    bool exists(const std::string& path) override;
    std::int64_t size(const std::string& path) override;
    bool remove(const std::string& path) override;
    bool createFolder(const std::string& path) override;
    bool readText(const std::string& path, std::string& text) override;
    bool writeText(const std::string& path, const std::string& text) override;
    std::unique_ptr<OutFile> openForAppend(const std::string& path) override;
    bool rename(const std::string& from, const std::string& to) override;
    std::int64_t freeSpace(const std::string& folder) override {
        std::lock_guard<std::mutex> guard(lock.mutex);
        freeSpaceAsked.push_back(folder);
        return freeBytes;
    }
};

// Records what the logic does to windows; answers prompts from scripts.
class FakeUi : public Ui {
public:
    struct Control {
        std::string text;
        bool enabled = true;
        bool visible = true;
        bool checked = false;
        std::vector<std::string> items;  // combo entries
        int selectedItem = -1;
        std::vector<std::vector<std::string>> rows;  // list view rows
        std::vector<std::pair<std::string, int>> columns;
        unsigned extendedStyle = 0;
        int selectedRow = -1;
        int progressLow = 0, progressHigh = 100, progressStep = 1, progressPos = 0;
        std::string cueText;
        int limit = -1;  // -1: never limited
        std::string fontFace;
        int fontPoints = 0;
        bool fontBold = false;
        std::string bitmap;  // "resource widthxheight transparent" of showBitmap
    };
    struct Box {
        Window owner;
        std::string text;
        std::string caption;  // "<null>" when none was given
        unsigned style;
        bool withParams;
        std::map<int, std::string> customCaptions;  // the non-empty ones, by caption slot
        std::uint32_t options = 0;
    };
    struct DialogRun {
        int templateId;
        Window owner;
    };

    std::map<std::pair<Window, int>, Control> controls;
    std::map<Window, std::string> titles;
    std::vector<Box> boxes;
    std::deque<int> boxAnswers;  // answers in order; IDOK (1) when none is left
    std::vector<DialogRun> dialogs;
    // Plays the user's part in a modal dialog; returns the dialog's result
    // unless the logic ended it (then that result is returned).
    std::map<int, std::function<int(Window dialog, DialogLogic& logic)>> dialogScripts;
    std::vector<std::pair<Window, std::string>> opened;  // shell opens
    int shellResult = 42;
    std::map<std::string, int> shellResults;  // per target, overrides shellResult
    std::deque<std::string> folderAnswers;    // empty text: browser cancelled
    std::string appData = "C:\\Users\\demo\\AppData\\Roaming";
    std::vector<int> quits;
    std::map<int, unsigned> timers;  // running timers of the main window
    std::vector<std::string> picturesLoaded;
    std::vector<std::pair<int, int>> focusCalls;
    std::map<Window, int> endedDialogs;
    std::map<std::pair<Window, int>, int> enterButtons;
    // Called for every change of a list row's selected state, like the list
    // view's item-changed notification.
    std::function<void(Window, int)> onListItemChanged;

    Control& at(Window w, int id) { return controls[{w, id}]; }
    const std::string& text(Window w, int id) { return at(w, id).text; }
    bool enabled(Window w, int id) { return at(w, id).enabled; }
    bool visible(Window w, int id) { return at(w, id).visible; }
    int boxCount(const std::string& text) const;

    void setText(Window w, int id, const std::string& text) override { at(w, id).text = text; }
    std::string getText(Window w, int id, int maxChars) override;
    void setTitle(Window w, const std::string& text) override { titles[w] = text; }
    void enable(Window w, int id, bool on) override { at(w, id).enabled = on; }
    void show(Window w, int id, bool on) override { at(w, id).visible = on; }
    void check(Window w, int id, bool on) override { at(w, id).checked = on; }
    bool isChecked(Window w, int id) override { return at(w, id).checked; }
    void focus(Window w, int id) override { focusCalls.push_back({static_cast<int>(w), id}); }
    void setCueText(Window w, int id, const std::string& text) override { at(w, id).cueText = text; }
    void limitText(Window w, int id, int maxChars) override { at(w, id).limit = maxChars; }
    void setFont(Window w, int id, const std::string& face, int points, bool bold) override {
        Control& c = at(w, id);
        c.fontFace = face;
        c.fontPoints = points;
        c.fontBold = bold;
    }

    void comboClear(Window w, int id) override;
    void comboAdd(Window w, int id, const std::string& text) override { at(w, id).items.push_back(text); }
    void comboAddAll(Window w, int id, const TextSet& texts, std::size_t from) override {
        for (std::size_t i = from; i < texts.size(); ++i) at(w, id).items.emplace_back(texts[i]);
    }
    int comboCount(Window w, int id) override { return static_cast<int>(at(w, id).items.size()); }
    std::string comboItem(Window w, int id, int index) override;
    void comboSelect(Window w, int id, int index) override;
    int comboSelected(Window w, int id) override { return at(w, id).selectedItem; }

    void listSetExtendedStyle(Window w, int id, unsigned style) override { at(w, id).extendedStyle = style; }
    void listAddColumn(Window w, int id, const std::string& title, int width) override {
        at(w, id).columns.push_back({title, width});
    }
    void listClear(Window w, int id) override;
    void listAppend(Window w, int id, const std::vector<std::string>& texts) override {
        at(w, id).rows.push_back(texts);
    }
    int listCount(Window w, int id) override { return static_cast<int>(at(w, id).rows.size()); }
    void listSelect(Window w, int id, int row) override;
    int listSelected(Window w, int id) override { return at(w, id).selectedRow; }
    std::string listText(Window w, int id, int row, int column, int maxChars) override;
    // Asks for every cell of every row at once (of as many columns as the list has):
    // the rows then read like appended ones.
    void listShowRows(Window w, int id, int count, const ListCells& cells) override;

    void progressRange(Window w, int id, int low, int high, int step) override;
    void progressPos(Window w, int id, int pos) override { at(w, id).progressPos = pos; }

    void setTimer(Window, int id, unsigned ms) override { timers[id] = ms; }
    void killTimer(Window, int id) override { timers.erase(id); }

    int messageBox(Window owner, const char* text, const char* caption, unsigned style,
                   const AppMessageBoxParams* params) override;
    int runDialog(int templateId, Window owner, DialogLogic& logic) override;
    void endDialog(Window dialog, int result) override { endedDialogs[dialog] = result; }
    Window parentOf(Window w) override { return parents.count(w) ? parents[w] : 0; }
    std::map<Window, int> icons;  // the icon resource each window was given
    void setWindowIcon(Window w, int iconId) override { icons[w] = iconId; }
    std::vector<std::pair<Window, int>> posted;  // the windows' own messages, in order
    void postToSelf(Window w, int message) override { posted.push_back({w, message}); }
    int screenDpi = 96;  // pixels per inch of every window's screen
    int dpi(Window) override { return screenDpi; }
    Window desktop() override { return kDesktop; }
    void centerOver(Window, Window) override {}
    void enterPresses(Window dialog, int editId, int buttonId) override { enterButtons[{dialog, editId}] = buttonId; }

    int shellOpen(Window owner, const std::string& target) override;
    bool browseFolder(Window owner, const std::string& title, std::string& path) override;
    std::string appDataFolder() override { return appData; }
    std::string formatByteSize(std::int64_t bytes) override;
    void postQuit(int code) override { quits.push_back(code); }

    void loadPicture(const std::string& bytes, Window owner, PictureRecord& picture) override;
    std::vector<std::pair<Window, int>> picturesDrawn;  // (window, control) of every drawing
    void drawPicture(const PictureRecord&, Window w, int id) override { picturesDrawn.push_back({w, id}); }
    std::vector<Window> repaints;
    void repaint(Window w) override { repaints.push_back(w); }
    void showBitmap(Window w, int id, int resourceId, int width, int height, std::uint32_t transparent) override {
        at(w, id).bitmap = std::to_string(resourceId) + " " + std::to_string(width) + "x" + std::to_string(height) +
                           " " + std::to_string(transparent);
    }

    static constexpr Window kDesktop = 1;
    static constexpr Window kMain = 100;
    Window nextDialog = 500;
    std::map<Window, Window> parents;
};

// The short size text of the Windows shell ("1.50 MB", "200 KB", "100 bytes").
std::string shellByteSize(std::int64_t bytes);

// Installs fresh fakes and a reset AgentState for each test.
class AgentTest : public ::testing::Test {
protected:
    FakeTransport transport;
    FakeSettings settings;
    FakeProtection protection;
    FakeClock clock;
    FakeFiles files;
    FakeUi ui;
    void SetUp() override;
    void TearDown() override;
    // The store identity and vendor login of a started store.
    void makeStoreReady();
    // Hands the main window its own messages posted so far (a picture that
    // arrived, the notification check), in order, as its message loop would.
    void deliverPosted();
    // A login remembered as the program stores it: the e-mail, and the
    // password sealed by the fake protection.
    void remember(const std::string& email, const std::string& password);
    // A login remembered by an earlier version: the password scrambled.
    void rememberScrambled(const std::string& email, const std::string& password);
    // The password as the fake protection seals it.
    std::string sealed(const std::string& password) const { return FakeProtection::seal(protection.user, password); }
    // A listed product, in the raw catalogue and in the list copy (summary
    // "About " + name, a support page of its own); returns its index.
    static int listProduct(const std::string& id, const std::string& name, const std::string& price,
                           const std::string& sale = "", const std::string& offer = "",
                           const std::string& hidden = "No", const std::string& cartCode = "US");
    // A fresh start for the next case of a table: new fakes and state.
    void restart() {
        transport = FakeTransport{};
        settings = FakeSettings{};
        protection = FakeProtection{};
        files = FakeFiles{};
        ui = FakeUi{};
        SetUp();
    }
};

}  // namespace orvane::test
