// TLS to the demo store from a prefix that does NOT trust its certificate authority: the request
// must fail in the handshake and the store must never see the body. tests/win32/run.sh runs every
// test whose name contains "untrusted" in such a prefix; the demo store must be running on the
// ports of the build configuration, and ORVANE_DEMO_CA must name (Windows path) the authority's DER
// file for the last case, which trusts it and sends again.
#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvane_config.h"
#include "win32/wininet_transport.h"
#include "wtest.h"

using namespace orvane;

namespace {

const char kHeader[] = "Content-Type: application/x-www-form-urlencoded\r\n";

std::string marker(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s-%lu-%lu", what, GetCurrentProcessId(), GetTickCount());
    return buf;
}

std::string catalogueBody(const std::string& probe) {
    return "action=catalog&vendorid=tolstd&version=2.11&tamo=2&channel=0&productid=" + probe;
}

// The demo store's request log over plain HTTP; ok is false when the store cannot be reached.
std::string requestLog(bool& ok) {
    ok = false;
    std::string body;
    HINTERNET root = InternetOpenA("tls untrusted test", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!root) return body;
    std::string url = "http://localhost:" + std::to_string(config::storeHttpPort) + "/__demo/log";
    HINTERNET request =
        InternetOpenUrlA(root, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (request) {
        DWORD status = 0, size = sizeof status;
        HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
        char chunk[16384];
        DWORD got = 0;
        while (InternetReadFile(request, chunk, sizeof chunk, &got) && got > 0) body.append(chunk, got);
        ok = status == 200;
        InternetCloseHandle(request);
    }
    InternetCloseHandle(root);
    return body;
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct SendResult {
    BOOL sent = FALSE;
    DWORD error = 0;
    std::string reply;
};

// One secure POST with plain WinINet, the way the store requests are made.
SendResult securePost(const std::string& body) {
    SendResult r;
    HINTERNET root = InternetOpenA("Orvane 3/0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = root ? InternetConnectA(root, config::storeHost,
                                                   static_cast<INTERNET_PORT>(config::storeHttpsPort), nullptr,
                                                   nullptr, INTERNET_SERVICE_HTTP, 0, 0)
                                : nullptr;
    HINTERNET request =
        connection ? HttpOpenRequestA(connection, "POST", "/orvanepurchase1.asp", nullptr, nullptr, nullptr,
                                      INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                   : nullptr;
    if (request) {
        r.sent = HttpSendRequestA(request, kHeader, static_cast<DWORD>(sizeof kHeader - 1),
                                  const_cast<char*>(body.data()), static_cast<DWORD>(body.size()));
        r.error = r.sent ? 0 : GetLastError();
        char chunk[10240];
        DWORD got = 0;
        while (InternetReadFile(request, chunk, sizeof chunk, &got) && got > 0) r.reply.append(chunk, got);
    } else {
        r.error = GetLastError();
    }
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
    if (root) InternetCloseHandle(root);
    return r;
}

// A failed certificate check. Wine 8 reports an unknown root as ERROR_INTERNET_SEC_CERT_REV_FAILED
// (its revocation check fails too and is reported last); Windows says ERROR_INTERNET_INVALID_CA.
bool isCertificateError(DWORD e) {
    return e == ERROR_INTERNET_INVALID_CA || e == ERROR_INTERNET_SEC_CERT_REV_FAILED || e == ERROR_INTERNET_SEC_CERT_CN_INVALID ||
           e == ERROR_INTERNET_SEC_CERT_DATE_INVALID || e == ERROR_INTERNET_SEC_INVALID_CERT ||
           e == ERROR_INTERNET_SEC_CERT_ERRORS || e == 12175 /* ERROR_INTERNET_SECURE_FAILURE */;
}

bool trustAuthority(const char* derPath) {
    HANDLE file = CreateFileA(derPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<BYTE> der(GetFileSize(file, nullptr));
    DWORD got = 0;
    BOOL read = ReadFile(file, der.data(), static_cast<DWORD>(der.size()), &got, nullptr);
    CloseHandle(file);
    if (!read || got != der.size() || der.empty()) return false;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    if (!store) return false;
    BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added != FALSE;
}

}  // namespace

WTEST(untrusted_https_fails_in_the_handshake_and_sends_no_body) {
    bool reachable = false;
    std::string before = requestLog(reachable);
    CHECK(reachable);  // the store is up: the failure below is about trust, not a dead server
    if (!reachable) return;

    std::string probe = marker("untrusted-raw");
    SendResult r = securePost(catalogueBody(probe));
    CHECK(!r.sent);
    CHECK(isCertificateError(r.error));
    if (r.sent || !isCertificateError(r.error)) std::printf("    HttpSendRequest: sent=%d error=%lu\n", r.sent, r.error);
    CHECK(r.reply.empty());

    std::string after = requestLog(reachable);
    CHECK(reachable);
    CHECK_EQ(countOf(after, probe), 0);
    CHECK_EQ(countOf(after, "\"store-https\""), countOf(before, "\"store-https\""));
}

WTEST(store_transport_returns_no_reply_and_the_store_sees_nothing) {
    bool reachable = false;
    std::string before = requestLog(reachable);
    CHECK(reachable);
    if (!reachable) return;

    std::string probe = marker("untrusted-transport");
    WinInetTransport transport;
    ExchangeRequest request;
    request.url = std::string("https://") + config::storeHost + "/orvanepurchase1.asp";
    request.body = catalogueBody(probe);
    std::unique_ptr<PendingExchange> pending = transport.start(std::move(request), 0, 0);
    const ExchangeResult result = transport.finish(*pending);
    CHECK(result.outcome == ExchangeOutcome::NotSent);
    CHECK(!result.sent);
    CHECK(result.reply.empty());

    std::string after = requestLog(reachable);
    CHECK_EQ(countOf(after, probe), 0);
    CHECK_EQ(countOf(after, "\"store-https\""), countOf(before, "\"store-https\""));
}

// Runs this program again as "--probe MARKER": one secure POST in a fresh process (WinINet keeps
// what it learnt about a server's certificate for the life of the process). Returns the child's
// exit code: 0 when the request was sent, else the WinINet error.
DWORD probeInNewProcess(const std::string& probe) {
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string cmd = std::string("\"") + self + "\" --probe " + probe;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1;
    DWORD code = 1;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// Once the same prefix trusts the authority, the same request goes through and the body arrives:
// the failures above come from the missing trust and nothing else.
WTEST(the_same_request_succeeds_once_the_authority_is_trusted) {
    const char* ca = std::getenv("ORVANE_DEMO_CA");
    CHECK(ca && *ca);  // tests/win32/run.sh sets it
    if (!ca || !*ca) return;
    CHECK(trustAuthority(ca));
    std::string probe = marker("trusted-raw");
    DWORD result = probeInNewProcess(probe);
    CHECK_EQ(result, 0ul);
    if (result) std::printf("    HttpSendRequest in the new process: error %lu\n", result);
    bool reachable = false;
    std::string after = requestLog(reachable);
    CHECK_EQ(countOf(after, probe), 1);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--probe") {
        SendResult r = securePost(catalogueBody(argv[2]));
        return r.sent && !r.reply.empty() ? 0 : static_cast<int>(r.error ? r.error : 1);
    }
    return wtest::runAll("tls_untrusted");
}
