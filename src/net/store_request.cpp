#include "net/store_request.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/text.h"
#include "orvane_config.h"

namespace orvane {

void StoreRequest::setUrl(const std::string& text) {
    std::size_t n = text.size() < sizeof url - 1 ? text.size() : sizeof url - 1;
    std::memcpy(url, text.data(), n);
    url[n] = '\0';
}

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
    request.body.swap(body);  // the same bytes, not a copy
    request.limits = limitsFor(kind);
    result = runExchange(std::move(request));
    reached = result.answered();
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

ExchangeRequest plainExchange(const std::string& url, std::string body, ExchangeKind kind) {
    ExchangeRequest request;
    request.secure = false;
    request.url = url.substr(0, 255);
    request.body = std::move(body);
    request.limits = limitsFor(kind);
    return request;
}

std::unique_ptr<PendingExchange> startExchange(ExchangeRequest request, Window notify, int message) {
    Transport* transport = platform().transport;
    if (!transport) {
        wipe(request.body);
        return nullptr;
    }
    return transport->start(std::move(request), notify, message);
}

ExchangeResult finishExchange(PendingExchange* pending) {
    if (!pending || !platform().transport) return ExchangeResult{};
    return platform().transport->finish(*pending);
}

ExchangeResult runExchange(ExchangeRequest request) {
    std::unique_ptr<PendingExchange> pending = startExchange(std::move(request));
    return finishExchange(pending.get());
}

std::string postToStore(const std::string& path, std::string body, bool* reached, ExchangeKind kind) {
    ExchangeResult result = runExchange(storeExchange(path, std::move(body), kind));
    if (reached) *reached = result.answered();
    return std::move(result.reply);
}

std::string fetchPlain(const std::string& url, std::string body, ExchangeKind kind) {
    return std::move(runExchange(plainExchange(url, std::move(body), kind)).reply);
}

bool exchangeWaiting() { return platform().transport && platform().transport->waiting(); }

}  // namespace orvane
