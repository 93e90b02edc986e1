// The WinINet exchange against the demo store (its CA trusted in this prefix):
// answers, the ways an exchange can end without one, its time limits, that
// no request ever reaches the store twice, and that no copy of a body's
// secret is left in the process afterwards.
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <string>
#include <thread>

#include "net/store_request.h"
#include "orvane_config.h"
#include "win32/wininet_transport.h"
#include "wtest.h"

using namespace orvane;

namespace {

WinInetTransport g_transport;

void control(const std::string& path) { fetchPlain(storeBase() + path); }

std::string marker(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s-%lu-%lu", what, GetCurrentProcessId(), GetTickCount());
    return buf;
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string requestLog() { return fetchPlain(storeBase() + "/__demo/log"); }

// Turns the secure listener's stall off in a second and a half, from a
// thread of its own (the test's thread is waiting for the held reply then):
// the store lets go of the connection.
std::thread stallEndsSoon() {
    return std::thread([] {
        Sleep(1500);
        HINTERNET root = InternetOpenA("control", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        const std::string off =
            "http://localhost:" + std::to_string(config::storeHttpPort) + "/__demo/stall?listener=store-https&what=off";
        HINTERNET url = InternetOpenUrlA(root, off.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
        if (url) InternetCloseHandle(url);
        InternetCloseHandle(root);
    });
}

ExchangeRequest quick(const std::string& path, std::string body = {}) {
    ExchangeRequest request = storeExchange(path, std::move(body), ExchangeKind::Text);
    request.limits.connectMs = 1500;
    request.limits.silenceMs = 1500;
    request.limits.overallMs = 4000;
    return request;
}

// A card number that exists in this process only inside the body made from
// it: the test keeps it XOR-ed, so that searching memory for it does not
// find the test's own copy.
constexpr unsigned char kMask = 0x5A;
struct MaskedDigits {
    char masked[17] = {};
    explicit MaskedDigits(unsigned seed) {
        masked[0] = static_cast<char>('4' ^ kMask);
        for (int i = 1; i < 16; ++i) {
            seed = seed * 1103515245u + 12345u;
            masked[i] = static_cast<char>(('0' + (seed >> 16) % 10) ^ kMask);
        }
    }
    // A purchase-like body holding the digits, built in place (reserved first,
    // so that it never moves and leaves a copy behind).
    std::string body() const {
        std::string text;
        text.reserve(256);
        text += "action=purchase&cname=Dana+Morgan&cardnum=";
        for (int i = 0; i < 16; ++i) text += static_cast<char>(masked[i] ^ kMask);
        text += "&expdate=0130&ccv=123&gift=no&total=$9.99";
        return text;
    }
};

// Copies of the digits anywhere in the process's committed memory, as 8-bit
// text (the form the body had).
int copiesInMemory(const MaskedDigits& digits) {
    int found = 0;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    auto* at = static_cast<unsigned char*>(info.lpMinimumApplicationAddress);
    std::string window;
    MEMORY_BASIC_INFORMATION region;
    while (at < info.lpMaximumApplicationAddress && VirtualQuery(at, &region, sizeof region) == sizeof region) {
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (region.State == MEM_COMMIT && (region.Protect & readable) && !(region.Protect & PAGE_GUARD)) {
            auto* base = static_cast<unsigned char*>(region.BaseAddress);
            const SIZE_T size = region.RegionSize;
            static unsigned char buffer[1 << 16];
            // Chunks overlap by 15 bytes, so that a copy across two is seen once.
            for (SIZE_T offset = 0; offset < size; offset += sizeof buffer - 15) {
                const SIZE_T want = size - offset < sizeof buffer ? size - offset : sizeof buffer;
                SIZE_T got = 0;
                if (!ReadProcessMemory(GetCurrentProcess(), base + offset, buffer, want, &got)) continue;
                for (SIZE_T i = 0; i + 16 <= got; ++i) {
                    int k = 0;
                    while (k < 16 && buffer[i + k] == static_cast<unsigned char>(digits.masked[k] ^ kMask)) ++k;
                    if (k == 16) {
                        ++found;
                        std::printf("    copy at %p (region %p size %llu type %lx protect %lx): ", (void*)(base + offset + i),
                                    region.AllocationBase, (unsigned long long)region.RegionSize, region.Type, region.Protect);
                        for (SIZE_T j = (i >= 48 ? i - 48 : 0); j < i + 40 && j < got; ++j)
                            std::printf("%c", buffer[j] >= 32 && buffer[j] < 127 ? buffer[j] : '.');
                        std::printf("\n");
                    }
                }
                if (want < sizeof buffer) break;
            }
            // What the scan itself read is gone before the next region.
            SecureZeroMemory(buffer, sizeof buffer);
        }
        at = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize;
    }
    return found;
}

}  // namespace

WTEST(secure_request_reaches_the_catalogue_script) {
    platform().transport = &g_transport;
    StoreRequest request;
    request.setSecure(true);
    request.setUrl(storeUrl("/orvanepurchase1.asp"));
    request.setBody("action=catalog&vendorid=tolstd&version=2.11&tamo=2&channel=0&productid=");
    CHECK_EQ(request.perform(), 0);
    CHECK(request.result.outcome == ExchangeOutcome::Answered);
    CHECK_EQ(request.result.status, 200);
    CHECK(request.replyLength > 0);
    CHECK_EQ(static_cast<std::size_t>(request.replyLength), request.reply.size());
    CHECK(request.reply.find('\x02') != std::string::npos);
    CHECK(request.reply.find('\x01') != std::string::npos);
    CHECK(request.body.empty());
}

WTEST(secure_request_with_an_empty_body_still_posts) {
    platform().transport = &g_transport;
    StoreRequest request;
    request.setSecure(true);
    request.setUrl(storeUrl("/orvaneterms.asp"));
    CHECK_EQ(request.perform(), 0);
    CHECK(request.replyLength > 0);
}

WTEST(plain_request_fetches_pictures_over_http_even_for_an_https_url) {
    platform().transport = &g_transport;
    std::string logo = fetchPlain(storeBase() + "/vendors/tolstd/logo_s.png");
    CHECK(logo.size() > 8);
    CHECK(logo.compare(0, 4, "\x89PNG") == 0);
    // Binary bytes, NUL included, arrive whole.
    CHECK(logo.find('\0') != std::string::npos);
    std::string picture = fetchPlain(storeBase() + "/legacy.jpg");
    CHECK(picture.size() > 4);
    CHECK(static_cast<unsigned char>(picture[0]) == 0xFF && static_cast<unsigned char>(picture[1]) == 0xD8);
}

WTEST(unreachable_host_is_not_sent) {
    platform().transport = &g_transport;
    ExchangeRequest request = quick("/orvanepurchase1.asp", "action=catalog");
    request.url = "https://no-such-host.invalid/orvanepurchase1.asp";
    const ExchangeResult result = runExchange(std::move(request));
    CHECK(result.outcome == ExchangeOutcome::NotSent);
    CHECK(!result.sent);
    CHECK(result.reply.empty());
}

WTEST(connection_closed_without_a_reply_is_no_answer_after_sending) {
    platform().transport = &g_transport;
    // The demo store's switch: requests on the secure port are read, then the connection closes.
    control("/__demo/drop?listener=store-https&what=all");
    const ExchangeResult result = runExchange(quick("/orvaneterms.asp"));
    control("/__demo/drop?listener=store-https&what=off");
    CHECK(result.outcome == ExchangeOutcome::NoAnswer);
    CHECK(result.sent);
    CHECK(result.reply.empty());
    // The next exchange is answered again.
    CHECK(runExchange(quick("/orvaneterms.asp")).answered());
}

// WinINet's HttpSendRequest sends a request a second time, by itself, when
// the kept-alive connection it reused closes without an answer. A store
// that carried out a purchase and then lost the connection would charge
// twice. The transport's requests reach the store once, whatever happens.
WTEST(a_request_broken_off_on_a_kept_connection_reaches_the_store_once) {
    platform().transport = &g_transport;
    control("/__demo/reset-log");
    // A request that leaves its connection open for the next one.
    CHECK(runExchange(quick("/orvaneterms.asp")).answered());
    control("/__demo/drop?listener=store-https&what=path&path=/orvanepurchase1.asp");
    const std::string probe = marker("once");
    const ExchangeResult result = runExchange(
        quick("/orvanepurchase1.asp", "action=catalog&vendorid=tolstd&version=2.11&tamo=2&channel=0&productid=" + probe));
    control("/__demo/drop?listener=store-https&what=off");
    CHECK(result.outcome == ExchangeOutcome::NoAnswer);
    CHECK(result.sent);
    CHECK_EQ(countOf(requestLog(), probe), 1);
}

WTEST(tls_that_never_starts_ends_at_the_connect_bound_unsent) {
    platform().transport = &g_transport;
    control("/__demo/reset-log");
    control("/__demo/stall?listener=store-https&what=tls");
    const std::string probe = marker("tls");
    const ULONGLONG before = GetTickCount64();
    const ExchangeResult result = runExchange(quick("/orvaneterms.asp", "probe=" + probe));
    const ULONGLONG took = GetTickCount64() - before;
    control("/__demo/stall?listener=store-https&what=off");
    CHECK(result.outcome == ExchangeOutcome::Deadline);
    CHECK(!result.sent);
    CHECK(took < 10000);
    CHECK_EQ(countOf(requestLog(), probe), 0);
}

WTEST(a_store_that_never_answers_ends_at_the_silence_bound) {
    platform().transport = &g_transport;
    control("/__demo/stall?listener=store-https&what=path&path=/orvaneterms.asp");
    const ULONGLONG before = GetTickCount64();
    const ExchangeResult result = runExchange(quick("/orvaneterms.asp"));
    const ULONGLONG took = GetTickCount64() - before;
    control("/__demo/stall?listener=store-https&what=off");
    std::printf("    outcome %d sent %d took %llu\n", (int)result.outcome, (int)result.sent, (unsigned long long)took);
    CHECK(result.outcome == ExchangeOutcome::Deadline);
    CHECK(result.sent);
    CHECK(took < 10000);
}

// A store that keeps sending a few bytes now and then never trips the
// silence bound; the whole exchange's limit ends it all the same.
WTEST(a_trickled_reply_ends_at_the_overall_limit) {
    platform().transport = &g_transport;
    control("/__demo/trickle?listener=store-https&what=path&path=/orvaneterms.asp&bytes=10&every=0.5");
    ExchangeRequest request = quick("/orvaneterms.asp");
    request.limits.silenceMs = 2000;
    request.limits.overallMs = 3000;
    const ULONGLONG before = GetTickCount64();
    const ExchangeResult result = runExchange(std::move(request));
    const ULONGLONG took = GetTickCount64() - before;
    control("/__demo/trickle?listener=store-https&what=off");
    std::printf("    outcome %d after %llu ms, %llu bytes\n", static_cast<int>(result.outcome),
                static_cast<unsigned long long>(took), static_cast<unsigned long long>(result.replyBytes));
    CHECK(result.outcome == ExchangeOutcome::Deadline);
    CHECK(result.reply.empty());
    CHECK(result.replyBytes > 0);
    CHECK(took < 8000);
}

WTEST(reply_that_breaks_off_before_its_length_is_cut_short) {
    platform().transport = &g_transport;
    // The head (with the whole length) and ten bytes; then the store lets go
    // of the connection, before the silence bound passes.
    control("/__demo/stall?listener=store-https&what=path&path=/orvaneterms.asp&after=10");
    ExchangeRequest request = quick("/orvaneterms.asp");
    request.limits.silenceMs = 8000;
    request.limits.overallMs = 10000;
    std::thread release = stallEndsSoon();
    const ExchangeResult result = runExchange(std::move(request));
    release.join();
    CHECK(result.outcome == ExchangeOutcome::CutShort);
    CHECK_EQ(result.replyBytes, 10u);
    CHECK(result.reply.empty());
    CHECK(runExchange(quick("/orvaneterms.asp")).answered());
}

// The store compresses its replies for a client that asks (every store
// form does): the reply arrives decoded, the same as the store's plain one,
// with fewer bytes on the wire.
WTEST(a_compressed_reply_arrives_decoded) {
    platform().transport = &g_transport;
    const std::string body = "action=catalog&vendorid=tolstd&version=2.11&tamo=2&channel=0&productid=";
    control("/__demo/compression?mode=off");
    const ExchangeResult plain = runExchange(quick("/orvanepurchase1.asp", body));
    control("/__demo/compression?mode=gzip");
    const ExchangeResult compressed = runExchange(quick("/orvanepurchase1.asp", body));
    std::printf("    catalogue: %llu bytes plain, %llu compressed\n", static_cast<unsigned long long>(plain.replyBytes),
                static_cast<unsigned long long>(compressed.replyBytes));
    CHECK(plain.answered() && compressed.answered());
    CHECK(!plain.reply.empty());
    CHECK(compressed.reply == plain.reply);
    CHECK(compressed.replyBytes < plain.replyBytes);
}

// A compressed reply that breaks off is cut short like any other: what
// arrived decodes to part of the catalogue, which must never pass for it.
WTEST(a_compressed_reply_that_breaks_off_is_cut_short) {
    platform().transport = &g_transport;
    control("/__demo/compression?mode=gzip");
    control("/__demo/stall?listener=store-https&what=path&path=/orvanepurchase1.asp&after=300");
    ExchangeRequest request =
        quick("/orvanepurchase1.asp", "action=catalog&vendorid=tolstd&version=2.11&tamo=2&channel=0&productid=");
    request.limits.silenceMs = 8000;
    request.limits.overallMs = 10000;
    std::thread release = stallEndsSoon();
    const ExchangeResult result = runExchange(std::move(request));
    release.join();
    CHECK(result.outcome == ExchangeOutcome::CutShort);
    CHECK_EQ(result.replyBytes, 300u);
    CHECK(result.reply.empty());
}

WTEST(card_digits_leave_no_copy_whatever_the_exchange_did) {
    platform().transport = &g_transport;
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"answered", nullptr, nullptr},
        {"connection closed after the request",
         "/__demo/drop?listener=store-https&what=path&path=/orvaneterms.asp", "/__demo/drop?listener=store-https&what=off"},
        {"given up on in a TLS handshake that never starts", "/__demo/stall?listener=store-https&what=tls", nullptr},
        {"given up on while the store holds the request",
         "/__demo/stall?listener=store-https&what=path&path=/orvaneterms.asp", nullptr},
    };
    unsigned seed = GetTickCount();
    for (const Case& c : cases) {
        const MaskedDigits digits(seed++);
        if (c.before) control(c.before);
        const ExchangeResult result = runExchange(quick("/orvaneterms.asp", digits.body()));
        // Scanned while a worker given up on may still hold its connection.
        const int copies = copiesInMemory(digits);
        if (copies != 0) std::printf("    %s: %d copies of the card number in memory\n", c.name, copies);
        CHECK_EQ(copies, 0);
        if (c.after) control(c.after);
        control("/__demo/stall?listener=store-https&what=off");
        (void)result;
    }
}

WTEST_MAIN("store_transport")
