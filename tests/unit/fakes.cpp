/*
 * Fake platform services for the agent tests, kept entirely in memory and wired into platform() by
 * AgentTest. The transport answers each request by its URL path from scripted faults, queued
 * replies or standing replies. Its exchanges stay pending while their path sits in onItsWay, and
 * any notify message goes to the fake UI's posted list for deliverPosted to dispatch. Settings
 * keep text and binary values apart, protection seals secrets per user, and files share one mutex
 * with out-files that write straight into the map. The UI records boxes, dialogs, list rows and
 * opened targets, and hands out queued answers.
 */
#include "app/main_window.h"
#include "fakes.h"

#include <cmath>
#include <cstdio>

#include "account/remembered_login.h"
#include "account/scrambled_password.h"
#include "platform/settings.h"

namespace orvane::test {

std::string FakeTransport::pathOf(const std::string& url) {
    std::size_t scheme = url.find("://");
    std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    std::size_t slash = url.find('/', start);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

namespace {

// Its result is computed at start; done() stays false while its path is in the transport's
// onItsWay set, so a test holds an exchange open by inserting the path and lets it finish by
// erasing it. It keeps a reference to that set, so the transport must outlive it.
class FakePending : public PendingExchange {
public:
    FakePending(ExchangeResult result, const std::set<std::string>& onItsWay, std::string path)
        : result_(std::move(result)), onItsWay_(onItsWay), path_(std::move(path)) {}
    bool done() override { return onItsWay_.count(path_) == 0; }
    // Leaves an empty result behind, so a second take returns a default ExchangeResult.
    ExchangeResult take() {
        ExchangeResult out = std::move(result_);
        result_ = ExchangeResult{};
        return out;
    }

private:
    ExchangeResult result_;
    const std::set<std::string>& onItsWay_;
    std::string path_;
};

}  // namespace

// Offline gives an unsent default result. Otherwise the next scripted fault for the path is used
// up, one per request. A fault other than Answered is returned without a reply, and sent is false
// only for NotSent. An Answered fault, or none, goes on to a 200 reply from the responder, else
// the path's next queued reply, else its standing reply, else an empty string.
ExchangeResult FakeTransport::answer(const Request& request) {
    ExchangeResult result;
    if (offline) return result;  // NotSent
    result.sent = true;
    const std::string path = pathOf(request.url);
    auto f = faults.find(path);
    if (f != faults.end() && !f->second.empty()) {
        result.outcome = f->second.front();
        f->second.pop_front();
        result.sent = result.outcome != ExchangeOutcome::NotSent;
        if (result.outcome != ExchangeOutcome::Answered) return result;
    }
    result.outcome = ExchangeOutcome::Answered;
    result.status = 200;
    if (responder) {
        result.reply = responder(request);
    } else {
        auto q = queued.find(path);
        if (q != queued.end() && !q->second.empty()) {
            result.reply = q->second.front();
            q->second.pop_front();
        } else {
            auto s = standing.find(path);
            result.reply = s == standing.end() ? std::string() : s->second;
        }
    }
    result.replyBytes = result.reply.size();
    return result;
}

// Records the request and computes its answer at once, so faults and queued replies are used up in
// start order, not finish order. The message is posted only when both a window and the UI are set.
std::unique_ptr<PendingExchange> FakeTransport::start(ExchangeRequest request, Window notify, int message) {
    Request recorded{request.secure, request.url, request.body, request.limits};
    requests.push_back(recorded);
    auto pending = std::make_unique<FakePending>(answer(recorded), onItsWay, pathOf(recorded.url));
    if (notify && ui) ui->posted.push_back({notify, message});
    return pending;
}

// The cast holds because every pending exchange here comes from start.
ExchangeResult FakeTransport::finish(PendingExchange& pending) {
    ++finishes;
    return static_cast<FakePending&>(pending).take();
}

int FakeTransport::count(const std::string& path) const { return static_cast<int>(to(path).size()); }

// Matches on the path alone, so requests to different hosts with the same path are counted
// together.
std::vector<FakeTransport::Request> FakeTransport::to(const std::string& path) const {
    std::vector<Request> found;
    for (const Request& r : requests)
        if (pathOf(r.url) == path) found.push_back(r);
    return found;
}

// A missing key is created before the writable check, so a write refused with -1 still leaves the
// key existing. A text write drops any binary value of the same name, so a name holds only one
// kind.
int FakeSettings::write(const std::string& name, const std::string& text) {
    if (!keyExists && !creatable) return 0;
    keyExists = true;
    if (!writable) return -1;
    binary.erase(name);
    values[name] = text;
    return 1;
}

// Returns 1 whenever the key exists, even without the value. The caller's value is left untouched
// when the stored text is missing, empty or 255 characters or longer, so its default survives.
int FakeSettings::read(const std::string& name, std::string& value) {
    if (!keyExists) return 0;
    auto it = values.find(name);
    if (it != values.end() && !it->second.empty() && it->second.size() < 255) value = it->second;
    return 1;
}

bool FakeSettings::remove(const std::string& name) {
    if (!keyExists) return false;
    values.erase(name);
    binary.erase(name);
    return true;
}

int FakeSettings::writeBytes(const std::string& name, const std::string& bytes) {
    if (!keyExists && !creatable) return 0;
    keyExists = true;
    if (!writable) return -1;
    values.erase(name);
    binary[name] = bytes;
    return 1;
}

// Same rule as read, with an inclusive limit of kSettingMaxBytes and a missing, empty or longer
// value leaving bytes untouched.
int FakeSettings::readBytes(const std::string& name, std::string& bytes) {
    if (!keyExists) return 0;
    auto it = binary.find(name);
    if (it != binary.end() && !it->second.empty() && it->second.size() <= kSettingMaxBytes) bytes = it->second;
    return 1;
}

// Writes "sealed:", the user and ":", then each secret byte XORed with 0x5A, then a one-byte sum
// of the plain bytes modulo 256. For secret "A" (0x41) the tail is 0x1B followed by 0x41.
std::string FakeProtection::seal(const std::string& user, const std::string& secret) {
    std::string sealed = "sealed:" + user + ":";
    unsigned char sum = 0;
    for (char c : secret) {
        sealed += static_cast<char>(c ^ 0x5A);
        sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(c));
    }
    return sealed + static_cast<char>(sum);
}

bool FakeProtection::protect(const std::string& plain, std::string& sealed) {
    if (!available) return false;
    sealed = seal(user, plain);
    return true;
}

// Needs the current user's prefix and at least one byte after it. It unmasks every byte but the
// last, then reseals and compares the whole string, so another user, a changed byte or a wrong sum
// all fail. A head followed only by a zero sum byte yields an empty secret.
bool FakeProtection::unprotect(const std::string& sealed, std::string& plain) {
    const std::string head = "sealed:" + user + ":";
    if (sealed.size() <= head.size() || sealed.compare(0, head.size(), head) != 0) return false;
    std::string secret;
    for (std::size_t i = head.size(); i + 1 < sealed.size(); ++i) secret += static_cast<char>(sealed[i] ^ 0x5A);
    if (seal(user, secret) != sealed) return false;
    plain = secret;
    return true;
}

bool FakeFiles::exists(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock.mutex);
    return files.count(path) > 0;
}

std::int64_t FakeFiles::size(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock.mutex);
    auto it = files.find(path);
    return it == files.end() ? -1 : static_cast<std::int64_t>(it->second.size());
}

// Removing a missing file counts as success; only a locked existing file is refused.
bool FakeFiles::remove(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock.mutex);
    if (!files.count(path)) return true;
    if (locked.count(path)) return false;
    files.erase(path);
    return true;
}

bool FakeFiles::createFolder(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock.mutex);
    folders.insert(path);
    return true;
}

bool FakeFiles::readText(const std::string& path, std::string& text) {
    std::lock_guard<std::mutex> guard(lock.mutex);
    auto it = files.find(path);
    if (it == files.end() || locked.count(path)) return false;
    text = it->second;
    return true;
}

bool FakeFiles::writeText(const std::string& path, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock.mutex);
    if (locked.count(path)) return false;
    files[path] = text;
    return true;
}

namespace {
class FakeOutFile : public OutFile {
public:
    FakeOutFile(FakeFiles& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
    // Reading through files[path_] puts back an empty entry when the path was removed or renamed
    // after opening.
    std::uint64_t length() override {
        std::lock_guard<std::mutex> guard(owner_.lock.mutex);
        return owner_.files[path_].size();
    }
    // Locks are checked only when the file is opened, so this append always succeeds.
    bool write(const char* data, std::size_t size) override {
        std::lock_guard<std::mutex> guard(owner_.lock.mutex);
        owner_.files[path_].append(data, size);
        return true;
    }
    bool readAt(std::uint64_t offset, char* data, std::size_t size) override {
        std::lock_guard<std::mutex> guard(owner_.lock.mutex);
        const std::string& bytes = owner_.files[path_];
        // Written so the sum cannot overflow: with a 10-byte file, offset 8 and size 3 fails
        // because 3 is more than the 2 bytes left.
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        bytes.copy(data, size, static_cast<std::size_t>(offset));
        return true;
    }
    void close() override {}

private:
    FakeFiles& owner_;
    std::string path_;
};
}  // namespace

// The handle refers to the file by name, so later writes go to whatever entry then has that name.
std::unique_ptr<OutFile> FakeFiles::openForAppend(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock.mutex);
    if (locked.count(path)) return nullptr;
    files[path];  // created when missing, kept when present
    return std::make_unique<FakeOutFile>(*this, path);
}

// Overwrites an existing target; fails when the source is missing or either name is locked.
bool FakeFiles::rename(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> guard(lock.mutex);
    auto it = files.find(from);
    if (it == files.end() || locked.count(from) || locked.count(to)) return false;
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to] = std::move(bytes);
    return true;
}

int FakeUi::boxCount(const std::string& text) const {
    int n = 0;
    for (const Box& b : boxes)
        if (b.text == text) ++n;
    return n;
}

// kWholeText returns the full text; any other value keeps at most that many leading characters.
std::string FakeUi::getText(Window w, int id, int maxChars) {
    const std::string& t = at(w, id).text;
    return maxChars == kWholeText ? t : t.substr(0, static_cast<std::size_t>(maxChars));
}

void FakeUi::comboClear(Window w, int id) {
    at(w, id).items.clear();
    at(w, id).selectedItem = -1;
}

std::string FakeUi::comboItem(Window w, int id, int index) {
    Control& c = at(w, id);
    return index >= 0 && index < static_cast<int>(c.items.size()) ? c.items[index] : std::string();
}

// An out-of-range index clears the selection to -1 and leaves the edit text as it was.
void FakeUi::comboSelect(Window w, int id, int index) {
    Control& c = at(w, id);
    c.selectedItem = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
    // An editable combo box shows the chosen entry in its edit field.
    if (c.selectedItem >= 0) c.text = c.items[static_cast<std::size_t>(c.selectedItem)];
}

// Calls onListItemChanged only when a row was selected, so clearing an unselected list reports
// nothing.
void FakeUi::listClear(Window w, int id) {
    Control& c = at(w, id);
    int was = c.selectedRow;
    c.rows.clear();
    c.selectedRow = -1;
    if (was >= 0 && onListItemChanged) onListItemChanged(w, id);
}

// Clears first, which may report a lost selection. Each row gets one cell per defined column, or
// one cell when no columns are defined.
void FakeUi::listShowRows(Window w, int id, int count, const ListCells& cells) {
    listClear(w, id);
    Control& c = at(w, id);
    const int columns = c.columns.empty() ? 1 : static_cast<int>(c.columns.size());
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> texts;
        for (int column = 0; column < columns; ++column) texts.push_back(cells.cell(row, column));
        c.rows.push_back(std::move(texts));
    }
}

// Out-of-range rows are ignored without a report.
void FakeUi::listSelect(Window w, int id, int row) {
    Control& c = at(w, id);
    if (row < 0 || row >= static_cast<int>(c.rows.size())) return;
    if (c.selectedRow == row) return;  // the same state again reports nothing
    c.selectedRow = row;
    if (onListItemChanged) onListItemChanged(w, id);
}

std::string FakeUi::listText(Window w, int id, int row, int column, int maxChars) {
    Control& c = at(w, id);
    if (row < 0 || row >= static_cast<int>(c.rows.size())) return {};
    const auto& r = c.rows[row];
    if (column < 0 || column >= static_cast<int>(r.size())) return {};
    return r[column].substr(0, static_cast<std::size_t>(maxChars));
}

void FakeUi::progressRange(Window w, int id, int low, int high, int step) {
    Control& c = at(w, id);
    c.progressLow = low;
    c.progressHigh = high;
    c.progressStep = step;
}

// Records every box, storing a null text as "" and a null caption as "<null>". Custom captions are
// copied only for slots whose text is not empty. Answers come from boxAnswers in order, and 1 once
// the queue is empty.
int FakeUi::messageBox(Window owner, const char* text, const char* caption, unsigned style,
                       const AppMessageBoxParams* params) {
    boxes.push_back({owner, text ? text : "", caption ? caption : "<null>", style, params != nullptr, {}, 0});
    if (params) {
        boxes.back().options = params->options;
        if (params->useCustomCaptions)
            for (int slot = 0; slot < kCaptionSlots; ++slot)
                if (params->customCaptions[slot][0]) boxes.back().customCaptions[slot] = params->customCaptions[slot];
    }
    if (boxAnswers.empty()) return 1;
    int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

// Each run gets a new window id with its owner as parent, and onInit runs before the template's
// script. A value in endedDialogs for this window takes precedence over what the script returned.
int FakeUi::runDialog(int templateId, Window owner, DialogLogic& logic) {
    dialogs.push_back({templateId, owner});
    Window dialog = nextDialog++;
    parents[dialog] = owner;
    logic.onInit(dialog);
    int result = 0;
    auto script = dialogScripts.find(templateId);
    if (script != dialogScripts.end()) result = script->second(dialog, logic);
    auto ended = endedDialogs.find(dialog);
    return ended != endedDialogs.end() ? ended->second : result;
}

// A result set for the exact target wins over the default shellResult.
int FakeUi::shellOpen(Window owner, const std::string& target) {
    opened.push_back({owner, target});
    auto it = shellResults.find(target);
    return it != shellResults.end() ? it->second : shellResult;
}

// Answers come from a queue; an empty queued answer is used up and reported as a cancel.
bool FakeUi::browseFolder(Window, const std::string&, std::string& path) {
    if (folderAnswers.empty()) return false;
    path = folderAnswers.front();
    folderAnswers.pop_front();
    return !path.empty();
}

std::string FakeUi::formatByteSize(std::int64_t bytes) { return shellByteSize(bytes); }

// Any non-empty picture loads as 240 by 180; an empty one leaves a zeroed record holding only the
// owner.
void FakeUi::loadPicture(const std::string& bytes, Window owner, PictureRecord& picture) {
    picturesLoaded.push_back(bytes);
    picture = {};
    picture.owner = owner;
    if (!bytes.empty()) {
        picture.width = 240;
        picture.height = 180;
    }
}

std::string shellByteSize(std::int64_t bytes) {
    // The shell keeps three significant digits, truncating, in the largest unit
    // that leaves at least 1.
    struct Step {
        std::int64_t limit;
        double divisor;
        double scale;
        int decimals;
        const char* unit;
    };
    static const Step steps[] = {
        {10240LL, 10.24, 100.0, 2, "KB"},
        {102400LL, 102.4, 10.0, 1, "KB"},
        {1024000LL, 1024.0, 1.0, 0, "KB"},
        {10485760LL, 10485.76, 100.0, 2, "MB"},
        {104857600LL, 104857.6, 10.0, 1, "MB"},
        {1048576000LL, 1048576.0, 1.0, 0, "MB"},
        {10737418240LL, 10737418.24, 100.0, 2, "GB"},
        {107374182400LL, 107374182.4, 10.0, 1, "GB"},
        {1073741824000LL, 1073741824.0, 1.0, 0, "GB"},
        {10995116277760LL, 10995116277.76, 100.0, 2, "TB"},
        {109951162777600LL, 109951162777.6, 10.0, 1, "TB"},
        {1099511627776000LL, 1099511627776.0, 1.0, 0, "TB"},
    };
    // Anything below 1024, negatives included, is printed as a plain byte count.
    char buf[64];
    if (bytes < 1024) {
        std::snprintf(buf, sizeof buf, "%lld bytes", static_cast<long long>(bytes));
        return buf;
    }
    // Steps are ordered by limit, so the first one above the value picks the unit and the number
    // of decimals.
    for (const Step& s : steps) {
        if (bytes < s.limit) {
            // For 1536 the first step applies: floor(1536 / 10.24) is 150, and 150 / 100 prints as
            // "1.50 KB". For 20000 the second applies: floor(195.31) is 195, which prints as "19.5
            // KB".
            double value = std::floor(static_cast<double>(bytes) / s.divisor) / s.scale;
            std::snprintf(buf, sizeof buf, "%.*f %s", s.decimals, value, s.unit);
            return buf;
        }
    }
    // From 1000 TB up, whole terabytes are printed, truncated.
    std::snprintf(buf, sizeof buf, "%.0f TB", std::floor(static_cast<double>(bytes) / 1099511627776.0));
    return buf;
}

// State is reset before the fakes are wired in. The transport gets the UI so start can post
// messages, and the main window is set to kMain so deliverPosted will dispatch them.
void AgentTest::SetUp() {
    resetAgentState();
    Platform& p = platform();
    p.transport = &transport;
    transport.ui = &ui;
    p.settings = &settings;
    p.protection = &protection;
    p.clock = &clock;
    p.files = &files;
    p.ui = &ui;
    windows().mainWindow = FakeUi::kMain;
}

// Each message is popped before it is handled, so messages posted while handling are delivered in
// the same loop. Messages for other windows are dropped.
void AgentTest::deliverPosted() {
    while (!ui.posted.empty()) {
        const auto [window, message] = ui.posted.front();
        ui.posted.erase(ui.posted.begin());
        if (window == FakeUi::kMain) mainWindowOwnMessage(message);
    }
}

// Restoring a default Platform leaves no pointer into this fixture's fakes.
void AgentTest::TearDown() {
    resetAgentState();
    platform() = Platform{};
}

// The email goes in as text and the password under the protected-password binary value.
void AgentTest::remember(const std::string& email, const std::string& password) {
    settings.values[kRememberedEmailValue] = email;
    settings.binary[kProtectedPasswordValue] = sealed(password);
}

// Stores the password in the scrambled text value instead of the protected binary one.
void AgentTest::rememberScrambled(const std::string& email, const std::string& password) {
    settings.values[kRememberedEmailValue] = email;
    settings.values[kScrambledPasswordValue] = scramblePassword(password);
}

// storeReady is set last, after the identity, vendor parameters and currency symbol.
void AgentTest::makeStoreReady() {
    store().identity = {"Tollan Studios", "tolstd", "m2qd8v61"};
    store().vendorParams = "&vendor=Tollan+Studios&vendorid=tolstd&vendorpwd=m2qd8v61&channel=0";
    store().currencySymbol = "$";
    store().storeReady = true;
}

// Appends the record to the catalogue and its entry to products, with summary and support URL
// built from name and id. The returned index is the entry's position in products, so the first
// call after a reset returns 0.
int AgentTest::listProduct(const std::string& id, const std::string& name, const std::string& price,
                           const std::string& sale, const std::string& offer, const std::string& hidden,
                           const std::string& cartCode) {
    ProductRecord r;
    r.setProductId(id);
    r.setName(name);
    r.setPrice(price);
    r.setSalePrice(sale);
    r.setBundleOffer(offer);
    r.setHidden(hidden);
    r.setCartCode(cartCode);
    r.setSummary("About " + name);
    r.setSupportUrl("https://support.example/" + id);
    catalog().catalogue.push_back(r);
    catalog().products.push_back(ProductEntry::fromRecord(r));
    return static_cast<int>(catalog().products.size()) - 1;
}

}  // namespace orvane::test
