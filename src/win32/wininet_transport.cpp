#include "win32/wininet_transport.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/gzip.h"
#include "orvane_config.h"
#include "win32/message_pump.h"

namespace orvane {

namespace {

// What the window's thread and an exchange's worker share. The worker writes
// the progress and the result; the window's thread reads them and may give
// up, after which the worker sends nothing more and its result is dropped.
struct Exchange {
    ExchangeRequest request;
    HWND notify = nullptr;
    UINT message = 0;
    HANDLE ended = nullptr;  // set by the worker as its last step
    std::uint64_t started = GetTickCount64();

    std::mutex lock;
    bool connected = false;  // the request can go out (TLS done, or a plain request answered)
    std::uint64_t lastProgress = started;
    std::uint64_t received = 0;
    ExchangeResult result;  // complete once `ended` is set

    // Who may still touch the body: the worker before it writes it, the
    // worker while it writes it, or the window's thread once it gave up.
    enum : int { kBodyWaiting, kBodyWriting, kBodyAbandoned };
    std::atomic<int> body{kBodyWaiting};
    std::atomic<bool> abandoned{false};

    Exchange() : ended(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Exchange() {
        wipeBody();
        if (ended) CloseHandle(ended);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void wipeBody() {
        if (!request.body.empty()) SecureZeroMemory(request.body.data(), request.body.size());
        request.body.clear();
        request.body.shrink_to_fit();
    }
    void progress(std::uint64_t bytes = 0) {
        std::lock_guard<std::mutex> hold(lock);
        lastProgress = GetTickCount64();
        received += bytes;
    }
    void markConnected() {
        std::lock_guard<std::mutex> hold(lock);
        connected = true;
        lastProgress = GetTickCount64();
    }
    // The moment the window's thread gives up on the exchange, as things stand.
    std::uint64_t giveUpAt(std::uint64_t grace) {
        std::lock_guard<std::mutex> hold(lock);
        const ExchangeLimits& l = request.limits;
        if (!connected) return started + l.connectMs + grace;
        const std::uint64_t earned = received / 65536 * l.msPer64KiB;
        const std::uint64_t silence = lastProgress + l.silenceMs + grace;
        const std::uint64_t overall = started + l.overallMs + earned + grace;
        return silence < overall ? silence : overall;
    }
    // The worker's own check between reads: past the overall limit.
    bool overdue() {
        std::lock_guard<std::mutex> hold(lock);
        const std::uint64_t earned = received / 65536 * request.limits.msPer64KiB;
        return GetTickCount64() > started + request.limits.overallMs + earned;
    }
};

// WinINet ends most stalls itself (its time-outs are set from the limits);
// the window's thread gives it this long more before it gives up on the
// worker, which covers what WinINet does not bound (under Wine, a TLS
// handshake that never starts).
constexpr std::uint64_t kGraceMs = 2000;

std::atomic<int> g_workers{0};

// Closes a WinINet handle when the exchange leaves its scope, on every path.
struct NetHandle {
    HINTERNET h = nullptr;
    explicit NetHandle(HINTERNET handle) : h(handle) {}
    ~NetHandle() {
        if (h) InternetCloseHandle(h);
    }
    NetHandle(const NetHandle&) = delete;
    NetHandle& operator=(const NetHandle&) = delete;
};

// Host name and path of a URL; scheme, port and user information are ignored.
void splitUrl(const std::string& url, std::string& host, std::string& path) {
    std::size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    std::size_t slash = url.find('/', start);
    std::string authority = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    std::size_t colon = authority.find(':');
    host = authority.substr(0, colon).substr(0, 255);
    path = slash == std::string::npos ? "/" : url.substr(slash).substr(0, 255);
}

void setTimeouts(HINTERNET handle, const ExchangeLimits& limits) {
    const DWORD connect = limits.connectMs, silence = limits.silenceMs;
    InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, const_cast<DWORD*>(&connect), sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, const_cast<DWORD*>(&connect), sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_DATA_SEND_TIMEOUT, const_cast<DWORD*>(&connect), sizeof connect);
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, const_cast<DWORD*>(&silence), sizeof silence);
    InternetSetOptionA(handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, const_cast<DWORD*>(&silence), sizeof silence);
}

// The program's one WinINet session for the store, opened on first use and
// kept for the life of the process: the connections it keeps alive serve
// the next request, so that a start-up does not pay a TLS handshake per
// request. WinINet handles may be used from any thread.
HINTERNET storeSession() {
    static const HINTERNET session = [] {
        HINTERNET root = InternetOpenA("Orvane 3/0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (root) setTimeouts(root, ExchangeLimits{});
        return root;
    }();
    return session;
}

// How a failed WinINet call ended the exchange. A call that failed after
// waiting its whole bound ran out of time, whatever the error says: Wine
// reports a receive time-out in HttpEndRequest as a missing header.
// The most a compressed reply may unpack to: far above the largest
// catalogue (50,000 products are 9 MB), far below what would hurt.
constexpr std::size_t kMaxDecodedReply = 256u << 20;

bool compressed(HINTERNET request) {
    char encoding[64] = {};
    DWORD size = sizeof encoding - 1;
    return HttpQueryInfoA(request, HTTP_QUERY_CONTENT_ENCODING, encoding, &size, nullptr) &&
           lstrcmpiA(encoding, "gzip") == 0;
}

ExchangeOutcome failureOf(DWORD error, bool sent, std::uint64_t waitedMs, std::uint32_t boundMs) {
    if (error == ERROR_INTERNET_TIMEOUT || (boundMs > 0 && waitedMs + 50 >= boundMs)) return ExchangeOutcome::Deadline;
    return sent ? ExchangeOutcome::NoAnswer : ExchangeOutcome::NotSent;
}

// Milliseconds since `since` (a GetTickCount64 reading).
std::uint64_t since(std::uint64_t start) { return GetTickCount64() - start; }

// Sends a store script's form. The body goes out with InternetWriteFile after
// HttpSendRequestEx has opened the request: WinINet then holds no copy of
// it, and HttpEndRequest, unlike HttpSendRequest, never sends the request
// again by itself when a kept-alive connection closes without an answer (the
// store may have carried it out already). Returns false with the outcome set
// when the exchange ends here.
//
// The form goes out in pieces of a few bytes, each its own TLS record: the
// TLS layer under Wine copies what it encrypts into a buffer of its own and
// frees it unwiped, and the next piece's buffer takes that one's place. No
// card number or password is ever whole in memory we cannot wipe. A form is
// a few hundred bytes; the pieces cost a few dozen small records.
constexpr DWORD kPiece = 8;
bool sendForm(HINTERNET request, Exchange& x, ExchangeResult& r, std::uint64_t& asked) {
    // The store may compress its replies; the program decodes them itself
    // (base/gzip.h), so that a reply that breaks off is still seen as cut.
    static const char kHeader[] = "Content-Type: application/x-www-form-urlencoded\r\nAccept-Encoding: gzip\r\n";
    INTERNET_BUFFERSA buffers = {};
    buffers.dwStructSize = sizeof buffers;
    buffers.lpcszHeader = kHeader;
    buffers.dwHeadersLength = static_cast<DWORD>(sizeof kHeader - 1);
    buffers.dwBufferTotal = static_cast<DWORD>(x.request.body.size());
    const std::uint64_t connecting = GetTickCount64();
    if (!HttpSendRequestExA(request, &buffers, nullptr, 0, 0)) {
        r.outcome = failureOf(GetLastError(), false, since(connecting), x.request.limits.connectMs);
        return false;
    }
    x.markConnected();
    int expected = Exchange::kBodyWaiting;
    if (!x.body.compare_exchange_strong(expected, Exchange::kBodyWriting)) {
        r.outcome = ExchangeOutcome::NotSent;  // given up on before a byte of the form left
        return false;
    }
    r.sent = true;
    const std::string& body = x.request.body;
    DWORD offset = 0;
    bool written = true;
    while (written && offset < body.size()) {
        DWORD wrote = 0;
        const DWORD piece = body.size() - offset < kPiece ? static_cast<DWORD>(body.size() - offset) : kPiece;
        written = InternetWriteFile(request, body.data() + offset, piece, &wrote) && wrote > 0;
        offset += wrote;
    }
    const DWORD writeError = written ? 0 : GetLastError();
    x.wipeBody();
    if (!written) {
        r.outcome = failureOf(writeError, true, 0, 0);
        return false;
    }
    x.progress();
    asked = GetTickCount64();
    if (!HttpEndRequestA(request, nullptr, 0, 0)) {
        r.outcome = failureOf(GetLastError(), true, since(asked), x.request.limits.silenceMs);
        return false;
    }
    return true;
}

// A plain request (a picture, the notification): WinINet sends it and its
// small body in one call.
bool sendPlain(HINTERNET request, Exchange& x, ExchangeResult& r, std::uint64_t& asked) {
    int expected = Exchange::kBodyWaiting;
    if (!x.body.compare_exchange_strong(expected, Exchange::kBodyWriting)) {
        r.outcome = ExchangeOutcome::NotSent;
        return false;
    }
    std::string& body = x.request.body;
    asked = GetTickCount64();
    const BOOL ok = HttpSendRequestA(request, nullptr, 0, body.empty() ? nullptr : body.data(),
                                     static_cast<DWORD>(body.size()));
    const DWORD error = ok ? 0 : GetLastError();
    x.wipeBody();
    if (!ok) {
        // A plain request changes nothing at the store: whether it left does not matter.
        r.outcome = failureOf(error, false, since(asked), x.request.limits.connectMs);
        return false;
    }
    r.sent = true;
    x.markConnected();
    return true;
}

// One exchange, start to end, on the worker.
void perform(Exchange& x, ExchangeResult& r) {
    std::string host, path;
    splitUrl(x.request.url, host, path);
    const bool secure = x.request.secure;

    HINTERNET root = storeSession();
    if (!root) return;
    // The secure flag alone picks the port; the build configuration stands in
    // for 443 and 80 so a test build can reach the demo store.
    const INTERNET_PORT port = static_cast<INTERNET_PORT>(secure ? config::storeHttpsPort : config::storeHttpPort);
    NetHandle connection(InternetConnectA(root, host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection.h) return;
    setTimeouts(connection.h, x.request.limits);
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | (secure ? INTERNET_FLAG_SECURE : 0);
    NetHandle request(
        HttpOpenRequestA(connection.h, secure ? "POST" : "", path.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!request.h) return;
    setTimeouts(request.h, x.request.limits);

    std::uint64_t asked = 0;  // when the wait for the status line began
    if (!(secure ? sendForm(request.h, x, r, asked) : sendPlain(request.h, x, r, asked))) return;

    // A server that closed the connection without a status line sent no
    // answer: Windows fails the request for it, Wine reports status 0 (also
    // when the silence bound passed).
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status == 0) {
        r.outcome = failureOf(0, true, since(asked), secure ? x.request.limits.silenceMs : x.request.limits.connectMs);
        return;
    }
    r.status = static_cast<int>(status);
    x.progress();

    // A reply whose reading fails or that ends before the length it
    // announced is cut short: a cut catalogue or purchases reply must never
    // be read as a whole one.
    DWORD announced = 0;
    size = sizeof announced;
    const bool lengthKnown = HttpQueryInfoA(request.h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced,
                                            &size, nullptr) != FALSE;
    std::string reply;
    if (lengthKnown && announced <= (64u << 20)) reply.reserve(announced);
    char chunk[16384];
    for (;;) {
        if (x.abandoned || x.overdue()) {
            r.outcome = ExchangeOutcome::Deadline;
            r.replyBytes = reply.size();
            return;
        }
        DWORD got = 0;
        const std::uint64_t reading = GetTickCount64();
        // What has arrived is taken at once: a read of a whole chunk would
        // wait for all of it, and a slow reply would look silent.
        DWORD ready = 0;
        const BOOL asked = InternetQueryDataAvailable(request.h, &ready, 0, 0);
        const DWORD want = asked && ready > 0 && ready < sizeof chunk ? ready : static_cast<DWORD>(sizeof chunk);
        if (!InternetReadFile(request.h, chunk, want, &got)) {
            const bool timedOut = failureOf(GetLastError(), true, since(reading), x.request.limits.silenceMs) ==
                                  ExchangeOutcome::Deadline;
            r.outcome = timedOut ? ExchangeOutcome::Deadline : ExchangeOutcome::CutShort;
            r.replyBytes = reply.size();
            return;
        }
        if (got == 0) break;
        reply.append(chunk, got);
        x.progress(got);
    }
    r.replyBytes = reply.size();
    if (lengthKnown && reply.size() < announced) {
        r.outcome = ExchangeOutcome::CutShort;
        return;
    }
    if (compressed(request.h)) {
        // A compressed reply counts only when it decodes whole (its trailer's
        // check and length included).
        std::string decoded;
        if (!gunzip(reply, decoded, kMaxDecodedReply)) {
            r.outcome = ExchangeOutcome::CutShort;
            return;
        }
        reply.swap(decoded);
    }
    r.outcome = ExchangeOutcome::Answered;
    r.reply.swap(reply);
}

void runWorker(const std::shared_ptr<Exchange>& x) {
    ExchangeResult r;
    try {
        perform(*x, r);
    } catch (...) {
        r.outcome = r.sent ? ExchangeOutcome::NoAnswer : ExchangeOutcome::NotSent;
        r.reply.clear();
    }
    // A body the window's thread gave up on before the worker reached it is
    // the window's thread's to wipe; any other the worker wipes (again).
    int state = Exchange::kBodyWaiting;
    if (x->body.compare_exchange_strong(state, Exchange::kBodyWriting) || state == Exchange::kBodyWriting)
        x->wipeBody();
    r.ms = static_cast<std::uint32_t>(GetTickCount64() - x->started);
    {
        std::lock_guard<std::mutex> hold(x->lock);
        x->result = std::move(r);
    }
    SetEvent(x->ended);
    if (x->notify && !x->abandoned) PostMessageA(x->notify, x->message, 0, 0);
}

class WinInetPending : public PendingExchange {
public:
    explicit WinInetPending(std::shared_ptr<Exchange> x) : x_(std::move(x)) {}
    ~WinInetPending() override {
        if (!finished_) abandon();
    }
    bool done() override { return !x_->ended || WaitForSingleObject(x_->ended, 0) == WAIT_OBJECT_0; }

    ExchangeResult finish() {
        if (finished_) return ExchangeResult{ExchangeOutcome::NotSent};
        for (;;) {
            if (done()) {
                finished_ = true;
                std::lock_guard<std::mutex> hold(x_->lock);
                return std::move(x_->result);
            }
            const win32::PumpResult woke = win32::pumpUntil(x_->ended, x_->giveUpAt(kGraceMs));
            if (woke == win32::PumpResult::Signalled) continue;
            // The time is up only when the bound still holds after what the
            // worker reported meanwhile.
            if (woke == win32::PumpResult::TimedOut && GetTickCount64() < x_->giveUpAt(kGraceMs)) continue;
            if (done()) continue;
            return giveUp(woke == win32::PumpResult::Quit ? ExchangeOutcome::Quit : ExchangeOutcome::Deadline);
        }
    }

private:
    // The worker is left to end on its own; from now on it sends nothing and
    // its result is dropped. A body it has not begun to send is wiped here.
    void abandon() {
        x_->abandoned = true;
        int expected = Exchange::kBodyWaiting;
        if (x_->body.compare_exchange_strong(expected, Exchange::kBodyAbandoned)) x_->wipeBody();
    }

    ExchangeResult giveUp(ExchangeOutcome outcome) {
        abandon();
        finished_ = true;
        ExchangeResult r;
        r.outcome = outcome;
        r.sent = x_->body.load() != Exchange::kBodyAbandoned;
        std::lock_guard<std::mutex> hold(x_->lock);
        r.replyBytes = x_->received;
        r.ms = static_cast<std::uint32_t>(GetTickCount64() - x_->started);
        return r;
    }

    std::shared_ptr<Exchange> x_;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<PendingExchange> WinInetTransport::start(ExchangeRequest request, Window notify, int message) {
    auto x = std::make_shared<Exchange>();
    x->request = std::move(request);
    x->notify = reinterpret_cast<HWND>(notify);
    x->message = WM_APP + static_cast<UINT>(message);
    auto pending = std::make_unique<WinInetPending>(x);
    if (!x->ended) {
        // No event to wait on: nothing was sent.
        x->wipeBody();
        x->result.outcome = ExchangeOutcome::NotSent;
        return pending;
    }
    try {
        ++g_workers;
        std::thread([x] {
            runWorker(x);
            --g_workers;
        }).detach();
    } catch (const std::system_error&) {
        --g_workers;
        // No thread to be had: the exchange runs here, bounded by WinINet alone.
        runWorker(x);
    }
    return pending;
}

ExchangeResult WinInetTransport::finish(PendingExchange& pending) {
    return static_cast<WinInetPending&>(pending).finish();
}

bool WinInetTransport::waiting() const { return win32::pumping(); }

bool exchangeThreadsFinished() { return g_workers.load() == 0; }

}  // namespace orvane
