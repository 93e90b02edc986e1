#include "win32/wininet_transport.h"

#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "orvane_config.h"

namespace orvane {

namespace {

// The window's thread waits for every exchange, so a server that accepts the
// connection and then never answers (or never starts TLS) would hold the
// window for as long as it likes: WinINet under Wine waits forever, and
// Windows' own defaults are a minute or more per step. Connecting, sending
// and each wait for the next bytes of the reply are bounded instead; when a
// bound passes, the exchange ends as one that got no answer. 15 seconds is
// three times what a store far away needs for its TLS handshake and its
// slowest script (the catalogue) to start answering, and short enough for a
// customer to wait for a message instead of killing a window that does not
// redraw. A reply that keeps arriving is never cut, however long it takes.
constexpr DWORD kStepTimeoutMs = 15000;

void boundSteps(HINTERNET handle) {
    DWORD ms = kStepTimeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                         INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
        InternetSetOptionA(handle, option, &ms, sizeof ms);
}

// WinINet's own time-outs do not cover every wait (under Wine the TLS
// handshake has none), so the exchange runs on a worker of its own, and the
// window's thread gives up on it once no step has made progress for the
// bound and a grace for WinINet to end it itself. A worker given up on is left
// to end when its server lets go; what it still receives is dropped.
constexpr auto kNoProgressLimit = std::chrono::milliseconds(kStepTimeoutMs + 3000);

// What the window's thread and the exchange's worker share.
struct Exchange {
    std::mutex lock;
    std::condition_variable changed;
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    bool done = false;
    int result = Transport::kNoAnswer;
    std::string reply;

    void progress() {
        std::lock_guard<std::mutex> hold(lock);
        lastProgress = std::chrono::steady_clock::now();
    }
};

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

// The program's one WinINet session for the store, opened on first use and
// kept for the life of the process: the connections it keeps alive serve
// the next request, so a start-up pays one TLS handshake with the store, not
// one per request. WinINet handles may be used from any thread; a worker
// given up on still holds only its own connection and request.
HINTERNET storeSession() {
    static const HINTERNET session = [] {
        HINTERNET root = InternetOpenA("Orvane 3/0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        if (root) boundSteps(root);
        return root;
    }();
    return session;
}

// One exchange, start to end, reporting each step and chunk as progress.
int perform(bool secure, const std::string& url, const std::string& body, std::string& reply, Exchange& x) {
    std::string host, path;
    splitUrl(url, host, path);

    HINTERNET root = storeSession();
    if (!root) return 1;
    x.progress();
    // The secure flag alone picks the port; the build configuration stands in
    // for 443 and 80 so a test build can reach the demo store.
    INTERNET_PORT port = static_cast<INTERNET_PORT>(secure ? config::storeHttpsPort : config::storeHttpPort);
    NetHandle connection(
        InternetConnectA(root, host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection.h) return 2;
    boundSteps(connection.h);
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | (secure ? INTERNET_FLAG_SECURE : 0);
    NetHandle request(HttpOpenRequestA(connection.h, secure ? "POST" : "", path.c_str(), nullptr, nullptr, nullptr,
                                       flags, 0));
    if (!request.h) return 3;
    boundSteps(request.h);
    x.progress();

    static const char kHeader[] = "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!HttpSendRequestA(request.h, kHeader, static_cast<DWORD>(sizeof kHeader - 1),
                          body.empty() ? nullptr : const_cast<char*>(body.data()), static_cast<DWORD>(body.size())))
        return Transport::kNoAnswer;  // refused, certificate refused, closed or timed out: nothing came back
    // A server that closed the connection without a status line sent no
    // answer either: Windows fails the send for it, Wine reports status 0.
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status == 0)
        return Transport::kNoAnswer;
    x.progress();

    // A reply whose reading fails (a time-out, a broken connection) or that
    // ends before the length it announced is no answer either: a cut
    // catalogue or purchases reply must never be read as a whole one.
    DWORD announced = 0;
    size = sizeof announced;
    const bool lengthKnown = HttpQueryInfoA(request.h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &announced,
                                            &size, nullptr) != FALSE;
    char chunk[10240];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request.h, chunk, sizeof chunk, &got)) {
            reply.clear();
            return Transport::kNoAnswer;
        }
        if (got == 0) break;
        reply.append(chunk, got);
        x.progress();
    }
    if (lengthKnown && reply.size() < announced) {
        reply.clear();
        return Transport::kNoAnswer;
    }
    return 0;
}

}  // namespace

int WinInetTransport::exchange(bool secure, const std::string& url, const std::string& body, std::string& reply) {
    reply.clear();
    auto x = std::make_shared<Exchange>();
    std::thread worker;
    try {
        worker = std::thread([x, secure, url, body] {
            std::string got;
            int result = Transport::kNoAnswer;
            try {
                result = perform(secure, url, body, got, *x);
            } catch (...) {
                got.clear();
            }
            std::lock_guard<std::mutex> hold(x->lock);
            x->result = result;
            x->reply.swap(got);
            x->done = true;
            x->changed.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the exchange runs here, bounded by WinINet alone.
        return perform(secure, url, body, reply, *x);
    }
    std::unique_lock<std::mutex> hold(x->lock);
    while (!x->done) {
        const auto giveUp = x->lastProgress + kNoProgressLimit;
        if (std::chrono::steady_clock::now() >= giveUp) {
            hold.unlock();
            worker.detach();
            return kNoAnswer;
        }
        x->changed.wait_until(hold, giveUp);
    }
    hold.unlock();
    worker.join();
    reply.swap(x->reply);
    return x->result;
}

}  // namespace orvane
