// Exchanges with the store server: a form POST over TLS to one of its
// scripts, or a plain request (pictures, the notification). Each runs off the
// window's thread within the limits of its kind (net/deadlines.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/deadlines.h"
#include "platform/platform.h"

namespace orvane {

// One exchange, made and performed inside the function that needs it.
class StoreRequest {
public:
    std::int32_t replyLength = 0;
    unsigned char secure = 0;
    char url[256] = {};
    std::string body;
    std::string reply;
    bool reached = false;  // the store answered (whatever it said)
    ExchangeKind kind = ExchangeKind::Text;
    ExchangeResult result;  // how the exchange ended (its reply is moved to `reply`)

    void setSecure(bool on) { secure = on ? 1 : 0; }
    void setUrl(const std::string& text);  // bounded copy, at most 255 characters
    void setBody(const std::string& text) { body = text; }
    // Sends the body (which the exchange takes and wipes) and waits for the
    // reply. 1 when there is no transport, 0 otherwise: how it ended is in
    // `result`, and `reply` holds only a whole answer.
    int perform();
};

// The store server's base address ("https://" + host) and a script under it.
std::string storeBase();
std::string storeUrl(const std::string& path);

// A store page opened in the customer's browser. The browser connects by
// the address alone, so the store's secure port is named when it is not 443.
std::string storePageUrl(const std::string& path);

// The request of a store script (TLS POST) or of a plain address.
ExchangeRequest storeExchange(const std::string& path, std::string body, ExchangeKind kind);
ExchangeRequest plainExchange(const std::string& url, std::string body, ExchangeKind kind);

// Starts an exchange that the caller finishes later (or abandons); null when
// there is no transport. The diagnostic log gets one line for it when it is
// finished (or given up on): its path, the form's `action` or `mode` key,
// status, bytes, time and how it ended; nothing else of the form or reply.
std::unique_ptr<PendingExchange> startExchange(ExchangeRequest request, Window notify = 0, int message = 0);
// Waits for an exchange that startExchange started; NotSent for a null one.
ExchangeResult finishExchange(PendingExchange* pending);
// Starts an exchange and waits for it.
ExchangeResult runExchange(ExchangeRequest request);

// Posts body to a store script over TLS and returns the reply (empty unless
// the store answered whole); reached, when given, tells whether it did.
std::string postToStore(const std::string& path, std::string body, bool* reached = nullptr,
                        ExchangeKind kind = ExchangeKind::Text);
// Fetches url in plain mode with an optional body; the reply, empty on failure.
std::string fetchPlain(const std::string& url, std::string body = {}, ExchangeKind kind = ExchangeKind::Text);

// A wait for an exchange runs on the window's thread (see Transport::waiting).
bool exchangeWaiting();

}  // namespace orvane
