// The checkout reply: any bytes as the store's answer to the purchase, sent
// by card or with a PayPal session's token, through openCheckout and the
// checkout dialog as the customer uses it (and Esc when the dialog stays).
// Only a reply that begins with "approved|" buys: it ends the dialog, empties
// the cart and comes back whole. Any other reply keeps the dialog, its
// purchase button and every item of the cart. No card digit is kept either way.
#include <string>

#include "base/text.h"
#include "checkout_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const bool paypal = in.flag();
    const std::string reply = in.rest();

    using namespace orvane::fuzz;
    Ports ports;
    checkoutReady(ports);
    ports.transport.reply(kPaypalPath, "ok|EC0123456789ABCD");
    ports.transport.reply(kProcessPath, reply);
    const auto itemsBefore = cartIds();

    bool endedByPurchase = false;
    ports.ui.dialogScripts[IDD_CHECKOUT] = [&](orvane::Window d, orvane::DialogLogic& logic) {
        auto& dialog = static_cast<orvane::CheckoutDialog&>(logic);
        const int button = paypal ? IDC_CHECKOUT_PAYPAL_COMPLETE : IDC_CHECKOUT_PAY_BY_CARD;
        if (paypal) {
            choose(ports, d, logic, IDC_CHECKOUT_USE_PAYPAL);
            press(d, logic, IDC_CHECKOUT_PAYPAL_LOGIN);
            FUZZ_CHECK(dialog.paypalSession() == "EC0123456789ABCD");
        } else {
            fillCard(ports, d);
        }
        press(d, logic, button);
        FUZZ_CHECK(!dialog.holdsCardData());
        endedByPurchase = ports.ui.endedDialogs.count(d) > 0;
        if (!endedByPurchase) {
            FUZZ_CHECK(ports.ui.enabled(d, button));
            FUZZ_CHECK(orvane::commerce().checkoutOutcome == 1);
            FUZZ_CHECK(cartIds() == itemsBefore);
            press(d, logic, orvane::kIdCancel);  // Esc
            FUZZ_CHECK(dialog.paypalSession().empty());
        }
        return 0;
    };
    orvane::test::RecordingCommerceHost host;
    std::string returned = "stale";
    const int result = orvane::openCheckout(returned, host);

    FUZZ_CHECK(ports.transport.count(kProcessPath) == 1);
    const bool approved = orvane::startsWith(reply, "approved|");
    FUZZ_CHECK(endedByPurchase == approved);
    if (approved) {
        FUZZ_CHECK(result == static_cast<int>(reply.size()));
        FUZZ_CHECK(returned == reply);
        FUZZ_CHECK(cartIds().empty());
    } else {
        const bool refused = orvane::startsWith(reply, "Error:") || orvane::startsWith(reply, "Declined") ||
                             orvane::startsWith(reply, "no_serial");
        FUZZ_CHECK(result == (refused ? orvane::kPurchaseRefused : orvane::kPurchaseUnrecognised));
        FUZZ_CHECK(returned.empty());
        FUZZ_CHECK(cartIds() == itemsBefore);
    }
    FUZZ_CHECK(keptTexts().find(kCard) == std::string::npos);
    FUZZ_CHECK(keptTexts().find("EC0123456789ABCD") == std::string::npos);
    return 0;
}
