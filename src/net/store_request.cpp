#include "net/store_request.h"

#include <cstring>
#include <string>

#include "platform/platform.h"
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
    Transport* transport = platform().transport;
    if (!transport) return 1;
    int result = transport->exchange(secure == 1, url, body, reply);
    reached = result == 0;
    replyLength = static_cast<std::int32_t>(reply.size());
    // A request that was sent but got no answer is, to the callers, an
    // exchange like any other whose reply is empty.
    return result == Transport::kNoAnswer ? 0 : result;
}

std::string storeBase() { return std::string("https://") + config::storeHost; }

std::string storeUrl(const std::string& path) { return storeBase() + path; }

std::string storePageUrl(const std::string& path) {
    std::string base = storeBase();
    if (config::storeHttpsPort != 443) base += ":" + std::to_string(config::storeHttpsPort);
    return base + path;
}

std::string postToStore(const std::string& path, const std::string& body, bool* reached) {
    StoreRequest request;
    request.setSecure(true);
    request.setUrl(storeUrl(path));
    request.setBody(body);
    request.perform();
    if (reached) *reached = request.reached;
    return request.reply;
}

std::string fetchPlain(const std::string& url, const std::string& body) {
    StoreRequest request;
    request.setSecure(false);
    request.setUrl(url);
    request.setBody(body);
    request.perform();
    return request.reply;
}

}  // namespace orvane
