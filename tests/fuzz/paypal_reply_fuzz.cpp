// The PayPal session reply: any bytes as the store's answer to "1. Login to
// PayPal" in the checkout dialog. A session opens only for "ok|" and a token
// of letters and digits (its first 16 characters): the browser is sent to
// the store's page of that token, and completing the purchase sends it as
// the card number, adding no field to the form. Any other reply opens
// nothing, shows the store's "Error:" text or the undefined error, and
// offers a new session. Switching modes offers completion only for a full
// token.
#include <string>
#include <vector>

#include "base/display_text.h"
#include "base/text.h"
#include "checkout_driver.h"
#include "net/store_request.h"
#include "platform/message_box_styles.h"

namespace {

const char kUndefined[] =
    "There was a undefined error trying to initialize a PayPal session. Please try again shortly or contact support.";

bool lettersAndDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// The keys of a form body, in order.
std::vector<std::string> keys(const std::string& body) {
    std::vector<std::string> out;
    for (const std::string& pair : orvane::splitFields(body, '&')) out.push_back(pair.substr(0, pair.find('=')));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::string token = orvane::startsWith(reply, "ok|") ? reply.substr(3, 16) : std::string();
    const bool opens = lettersAndDigits(token);

    using namespace orvane::fuzz;
    Ports ports;
    checkoutReady(ports);
    ports.transport.reply(kPaypalPath, reply);
    ports.transport.reply(kProcessPath, "approved|A10101");

    ports.ui.dialogScripts[IDD_CHECKOUT] = [&](orvane::Window d, orvane::DialogLogic& logic) {
        auto& dialog = static_cast<orvane::CheckoutDialog&>(logic);
        auto& ui = ports.ui;
        choose(ports, d, logic, IDC_CHECKOUT_USE_PAYPAL);
        const std::size_t boxes = ui.boxes.size();
        FUZZ_CHECK(dialog.startPaypalSession(d) == (opens ? 1 : 0));
        FUZZ_CHECK(ports.transport.count(kPaypalPath) == 1);
        FUZZ_CHECK(orvane::commerce().checkoutReply == reply);
        FUZZ_CHECK(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE) == opens);
        FUZZ_CHECK(ui.enabled(d, IDC_CHECKOUT_PAYPAL_LOGIN) == !opens);
        if (opens) {
            FUZZ_CHECK(dialog.paypalSession() == token);
            FUZZ_CHECK(ui.opened.size() == 1);
            FUZZ_CHECK(ui.opened[0].second == orvane::storePageUrl("/orvanepaypal1.asp?session=" + token));
            FUZZ_CHECK(ui.boxes.size() == boxes);
        } else {
            FUZZ_CHECK(dialog.paypalSession().empty());
            FUZZ_CHECK(ui.opened.empty());
            FUZZ_CHECK(ui.boxes.size() == boxes + 1);
            // The box shows the store's text within bounds, with nothing hidden by a NUL.
            const std::string shown = orvane::startsWith(reply, "Error:") ? orvane::displayText(reply) : kUndefined;
            FUZZ_CHECK(ui.boxes.back().text == shown && ui.boxes.back().caption == "Error");
            FUZZ_CHECK(ui.boxes.back().style == orvane::kMbOk);
        }

        // Completing sends the token as the card number and adds no field.
        const auto complete = [&] {
            FUZZ_CHECK(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE));
            press(d, logic, IDC_CHECKOUT_PAYPAL_COMPLETE);
            const auto sent = ports.transport.to(kProcessPath);
            FUZZ_CHECK(sent.size() == 1);
            const std::vector<std::string> expected = {"action", "vendor", "vendorid", "vendorpwd", "channel",
                                                       "version", "tamo", "email", "password", "productlist",
                                                       "paypal", "cardnum", "gift", "taxrate", "total"};
            FUZZ_CHECK(keys(sent[0].body) == expected);
            FUZZ_CHECK(sent[0].body.find("&paypal=yes&cardnum=" + token + "&gift=no&") != std::string::npos);
            FUZZ_CHECK(ui.endedDialogs.count(d) > 0);
        };
        const bool full = opens && token.size() == 16;
        if (opens && !full) {
            // A short token is completed in the mode it was opened in.
            complete();
        } else {
            choose(ports, d, logic, IDC_CHECKOUT_USE_CARD);
            choose(ports, d, logic, IDC_CHECKOUT_USE_PAYPAL);
            FUZZ_CHECK(ui.enabled(d, IDC_CHECKOUT_PAYPAL_COMPLETE) == full);
            FUZZ_CHECK(ui.enabled(d, IDC_CHECKOUT_PAYPAL_LOGIN) == !full);
            if (full) {
                complete();
            } else {
                press(d, logic, orvane::kIdCancel);
                FUZZ_CHECK(ports.transport.count(kProcessPath) == 0);
            }
        }
        FUZZ_CHECK(dialog.paypalSession().empty());
        return 0;
    };
    orvane::test::RecordingCommerceHost host;
    std::string returned;
    const int result = orvane::openCheckout(returned, host);
    FUZZ_CHECK(result == (opens ? static_cast<int>(std::string("approved|A10101").size()) : 0));
    FUZZ_CHECK(cartIds().size() == (opens ? 0u : 2u));
    return 0;
}
