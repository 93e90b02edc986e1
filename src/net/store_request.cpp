/*
 * Wraps the platform transport for store exchanges. The builders turn a store path or a plain
 * address into an ExchangeRequest that carries its kind's limits; startExchange hands that request
 * to the transport and wraps what it returns in a LoggedExchange; finishExchange waits through
 * that wrapper. Each started exchange writes one log line, either when it finishes or, if it never
 * finishes, when it is destroyed. runExchange, postToStore, fetchPlain and StoreRequest::perform
 * all follow this start-then-finish path.
 */
#include "net/store_request.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "orvane_config.h"
#include "platform/diag_log.h"

namespace orvane {

namespace {

// Quit, and any value outside the enum, falls through to "quit".
const char* outcomeClass(ExchangeOutcome outcome) {
    switch (outcome) {
    case ExchangeOutcome::Answered:
        return "answered";
    case ExchangeOutcome::NotSent:
        return "not-sent";
    case ExchangeOutcome::NoAnswer:
        return "no-answer";
    case ExchangeOutcome::Deadline:
        return "deadline";
    case ExchangeOutcome::CutShort:
        return "cut-short";
    case ExchangeOutcome::Quit:
        break;
    }
    return "quit";
}

// The path of an address, without scheme, host or query: what the log names
// an exchange by (a query may carry a session).
std::string pathOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (slash == std::string::npos) return "/";
    // With no '?' or '#', npos minus slash is past the end, so substr takes the rest of the
    // address.
    return url.substr(slash, url.find_first_of("?#", slash) - slash);
}

// The one part of a form that the log may show: its `action` or `mode` key
// (the store's name for what is asked), never another field of the body.
struct FormKey {
    // A body with neither key leaves an empty name and value for the log line.
    const char* name = "";
    std::string value;
};

// Scans the '&' pairs in order and returns the first that starts with action= or mode=. The value
// is taken undecoded, so "mode=x&action=buy" gives mode "x".
FormKey formKey(const std::string& body) {
    const std::string_view form(body);
    std::size_t start = 0;
    while (start < form.size()) {
        std::size_t end = form.find('&', start);
        if (end == std::string_view::npos) end = form.size();
        const std::string_view pair = form.substr(start, end - start);
        if (pair.substr(0, 7) == "action=") return {"action", std::string(pair.substr(7))};
        if (pair.substr(0, 5) == "mode=") return {"mode", std::string(pair.substr(5))};
        // After the last pair, end + 1 passes size() and ends the loop.
        start = end + 1;
    }
    return {};
}

// Without a platform clock every time is 0, and so is an abandoned exchange's ms.
std::uint64_t nowMs() { return platform().clock ? platform().clock->ticksMs() : 0; }

// Every exchange as the net layer hands it out: the transport's own, with
// what the log says of it once it ends, or once it is given up on.
class LoggedExchange : public PendingExchange {
public:
    // started_ is taken once the transport has already started the exchange.
    LoggedExchange(std::unique_ptr<PendingExchange> inner, std::string path, FormKey key)
        : inner_(std::move(inner)), path_(std::move(path)), key_(std::move(key)), started_(nowMs()) {}
    // An exchange destroyed before finish() logs "abandoned" with its elapsed time. A throw from
    // logging is swallowed because a destructor that throws would terminate the program.
    ~LoggedExchange() override {
        if (finished_) return;
        try {
            logEvent(LogEvent::Exchange, {{"path", path_},
                                          {key_.name, key_.value},
                                          {"ms", nowMs() - started_},
                                          {"outcome", "abandoned"}});
        } catch (...) {
        }
    }
    bool done() override { return inner_->done(); }

    // finished_ is set only after the transport returns, so if transport.finish throws, the
    // destructor still logs the exchange as abandoned.
    ExchangeResult finish(Transport& transport) {
        ExchangeResult result = transport.finish(*inner_);
        finished_ = true;
        logEvent(LogEvent::Exchange, {{"path", path_},
                                      {key_.name, key_.value},
                                      {"status", result.status > 0 ? std::to_string(result.status) : std::string()},
                                      {"bytes", result.replyBytes},
                                      {"ms", result.ms},
                                      {"sent", result.sent ? "yes" : "no"},
                                      {"outcome", outcomeClass(result.outcome)}});
        return result;
    }

private:
    std::unique_ptr<PendingExchange> inner_;
    std::string path_;
    FormKey key_;
    std::uint64_t started_;
    bool finished_ = false;
};

}  // namespace

// Copies at most 255 bytes, so the terminator always fits in the 256-byte array; a 300-character
// address keeps its first 255.
void StoreRequest::setUrl(const std::string& text) {
    std::size_t n = text.size() < sizeof url - 1 ? text.size() : sizeof url - 1;
    std::memcpy(url, text.data(), n);
    url[n] = '\0';
}

// The reply fields are reset first, so a call that fails keeps nothing from an earlier reply.
int StoreRequest::perform() {
    replyLength = 0;
    reply.clear();
    reached = false;
    result = ExchangeResult{};
    if (!platform().transport) {
        wipe(body);
        return 1;
    }
    ExchangeRequest request;
    request.secure = secure == 1;
    request.url = url;
    // The swap leaves body empty, so the StoreRequest keeps no copy of what was sent.
    request.body.swap(body);  // the same bytes, not a copy
    request.limits = limitsFor(kind);
    result = runExchange(std::move(request));
    reached = result.answered();
    // reply was cleared above, so the swap leaves result.reply empty.
    reply.swap(result.reply);
    replyLength = static_cast<std::int32_t>(reply.size());
    return 0;
}

std::string storeBase() { return std::string("https://") + config::storeHost; }

std::string storeUrl(const std::string& path) { return storeBase() + path; }

std::string storePageUrl(const std::string& path) {
    std::string base = storeBase();
    if (config::storeHttpsPort != 443) base += ":" + std::to_string(config::storeHttpsPort);
    return base + path;
}

ExchangeRequest storeExchange(const std::string& path, std::string body, ExchangeKind kind) {
    ExchangeRequest request;
    request.secure = true;
    request.url = storeUrl(path);
    request.body = std::move(body);
    request.limits = limitsFor(kind);
    return request;
}

// The address is cut to 255 characters, the same bound as StoreRequest::url.
ExchangeRequest plainExchange(const std::string& url, std::string body, ExchangeKind kind) {
    ExchangeRequest request;
    request.secure = false;
    request.url = url.substr(0, 255);
    request.body = std::move(body);
    request.limits = limitsFor(kind);
    return request;
}

// The path and form key are read before the request is moved into the transport. A request the
// transport refuses is logged at once, because no wrapper exists to log it later.
std::unique_ptr<PendingExchange> startExchange(ExchangeRequest request, Window notify, int message) {
    Transport* transport = platform().transport;
    if (!transport) {
        wipe(request.body);
        return nullptr;
    }
    std::string path = pathOf(request.url);
    FormKey key = formKey(request.body);
    std::unique_ptr<PendingExchange> started = transport->start(std::move(request), notify, message);
    if (!started) {
        logEvent(LogEvent::Exchange, {{"path", path}, {key.name, key.value}, {"sent", "no"}, {"outcome", "not-sent"}});
        return nullptr;
    }
    return std::make_unique<LoggedExchange>(std::move(started), std::move(path), std::move(key));
}

// The cast requires that pending came from startExchange. With no transport the default result is
// returned.
ExchangeResult finishExchange(PendingExchange* pending) {
    if (!pending || !platform().transport) return ExchangeResult{};
    return static_cast<LoggedExchange*>(pending)->finish(*platform().transport);
}

// pending is destroyed on return, after finish has set finished_, so no "abandoned" line follows.
ExchangeResult runExchange(ExchangeRequest request) {
    std::unique_ptr<PendingExchange> pending = startExchange(std::move(request));
    return finishExchange(pending.get());
}

// The reply is moved out of the result rather than copied.
std::string postToStore(const std::string& path, std::string body, bool* reached, ExchangeKind kind) {
    ExchangeResult result = runExchange(storeExchange(path, std::move(body), kind));
    if (reached) *reached = result.answered();
    return std::move(result.reply);
}

std::string fetchPlain(const std::string& url, std::string body, ExchangeKind kind) {
    return std::move(runExchange(plainExchange(url, std::move(body), kind)).reply);
}

// False when the platform has no transport.
bool exchangeWaiting() { return platform().transport && platform().transport->waiting(); }

}  // namespace orvane
