#include "commerce/checkout.h"

#include <stdexcept>

#include "account/remembered_login.h"
#include "account/session.h"
#include "app_ids.h"
#include "base/display_text.h"
#include "base/money.h"
#include "base/secret_body.h"
#include "base/text.h"
#include "checkout_dialog_ids.h"
#include "commerce/cart.h"
#include "commerce/commerce_host.h"
#include "commerce/approval_texts.h"
#include "commerce/commerce_state.h"
#include "commerce/purchase_check.h"
#include "net/store_request.h"
#include "net/store_state.h"
#include "orvane_config.h"
#include "platform/message_box_styles.h"
#include "platform/window_handles.h"

namespace orvane {

namespace {

constexpr int kCancelCommand = 2;  // IDCANCEL: Esc or the close box
constexpr int kCardControls[] = {IDC_CHECKOUT_CARD_NUMBER_LABEL, IDC_CHECKOUT_MONTH, IDC_CHECKOUT_YEAR,
                                 IDC_CHECKOUT_CARD_NUMBER,       IDC_CHECKOUT_MONTH_LABEL, IDC_CHECKOUT_YEAR_LABEL,
                                 IDC_CHECKOUT_CCV_LABEL,         IDC_CHECKOUT_CCV_HINT,  IDC_CHECKOUT_CCV,
                                 IDC_CHECKOUT_PAY_BY_CARD,       IDC_CHECKOUT_CARDS_ACCEPTED, IDC_CHECKOUT_CARD_NAME};
constexpr int kFirstYear = 2019, kYears = 20;  // the year box lists 19 to 38
constexpr std::size_t kTokenLength = 16;

const char kUnspecified[] = "There was an unspecified error with this transaction. Please try again or contact support";
const char kPaypalUndefined[] =
    "There was a undefined error trying to initialize a PayPal session. Please try again shortly or contact support.";

Ui& ui() { return *platform().ui; }

bool allDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

bool lettersAndDigits(const std::string& text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return !text.empty();
}

// Two digits naming a month, "01" to "12".
bool monthText(const std::string& text) {
    return text.size() == 2 && allDigits(text) && text >= "01" && text <= "12";
}

// What both checkout requests send after their first key: the vendor, the
// version, the account and the product list.
void appendOrder(SecretBody& body) {
    const SessionState& s = session();
    body.add(store().vendorParams).add(store().versionSuffix);
    body.add("&email=").raw(s.email).add("&password=").raw(s.password);
    body.add(commerce().productList);
}

// Room for a whole body: that part, the keys and extra bytes of values, so
// that it is made in one piece of memory.
std::size_t orderSize(std::size_t extra) {
    const SessionState& s = session();
    return 256 + store().vendorParams.size() + store().versionSuffix.size() + 3 * (s.email.size() + s.password.size()) +
           commerce().productList.size() + commerce().totalText.size() + extra;
}

// The controls that could send a purchase or leave checkout while one is on
// its way: none of them may act until the store's answer (or its absence)
// is known.
constexpr int kPurchaseLocks[] = {IDC_CHECKOUT_PAY_BY_CARD,    IDC_CHECKOUT_PAYPAL_LOGIN, IDC_CHECKOUT_PAYPAL_COMPLETE,
                                  IDC_CHECKOUT_USE_CARD,       IDC_CHECKOUT_USE_PAYPAL,   IDC_CHECKOUT_CANCEL};

const char kProcessing[] = "Status: Processing purchase transaction...";
const char kChecking[] = "Status: The connection to the store was lost. Checking whether the purchase went through...";
const char kNotConfirmed[] =
    "The connection to the store was lost while your purchase was being processed, and the store has not confirmed "
    "it. It may still have gone through.\n\nPlease check your e-mail for a receipt before you try again. Your cart has "
    "been kept.";
const char kNotConfirmedCaption[] = "Purchase Not Confirmed";
const char kSendAgain[] =
    "The store did not confirm your last purchase, so it may have gone through. Please check your e-mail for a "
    "receipt first: if you received one, the products are yours and buying again would charge you twice.\n\nDo you "
    "want to send the purchase again?";

std::string twoDigits(int n) { return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10); }

}  // namespace

void CardForm::wipe() {
    for (std::string* field : {&number, &expiry, &ccv, &name}) orvane::wipe(*field);
}

CheckoutDialog::~CheckoutDialog() { orvane::wipe(paypalSession_); }

void CheckoutDialog::onInit(Window dialog) {
    CommerceState& c = commerce();
    const StoreState& s = store();
    const Window parent = ui().parentOf(dialog);
    windows().dialogParent = parent ? parent : ui().desktop();

    ui().showBitmap(dialog, IDC_CHECKOUT_LOGO, IDB_CARD_BITMAP, 150, 34, 0x000000);

    const int count = cartCount();
    c.summaryText += "Subtotal (" + std::to_string(count) + (count > 1 ? " items in cart):" : " item in cart):");
    const std::string subtotal = s.currencySymbol + c.totalText;
    c.totalText = "$" + formatCents(amountCents(c.totalText) + amountCents(c.taxText));
    c.taxText = s.currencySymbol + c.taxText;

    ui().setText(dialog, IDC_CHECKOUT_SUMMARY, c.summaryText);
    ui().setText(dialog, IDC_CHECKOUT_SUBTOTAL, subtotal);
    ui().setText(dialog, IDC_CHECKOUT_TOTAL, c.totalText);
    ui().setText(dialog, IDC_CHECKOUT_EMAIL, session().email);
    ui().setText(dialog, IDC_CHECKOUT_CARD_NAME, displayText(session().userName, {149, 1}));
    ui().setText(dialog, IDC_CHECKOUT_TAX, c.taxText);

    ui().limitText(dialog, IDC_CHECKOUT_CARD_NUMBER, 16);
    ui().limitText(dialog, IDC_CHECKOUT_CCV, 4);
    ui().limitText(dialog, IDC_CHECKOUT_MONTH, 2);
    ui().limitText(dialog, IDC_CHECKOUT_YEAR, 2);

    ui().setTitle(dialog, std::string(config::brand) + " Secure Purchasing");
    ui().centerOver(dialog, windows().dialogParent);

    for (int month = 1; month <= 12; ++month) ui().comboAdd(dialog, IDC_CHECKOUT_MONTH, twoDigits(month));
    for (int year = kFirstYear; year < kFirstYear + kYears; ++year) ui().comboAdd(dialog, IDC_CHECKOUT_YEAR, twoDigits(year));
    ui().comboSelect(dialog, IDC_CHECKOUT_MONTH, 0);
    // The current year when the list has it; a year gone by is no default.
    const int thisYear = platform().clock ? platform().clock->localTime().year : kFirstYear;
    const bool listed = thisYear >= kFirstYear && thisYear < kFirstYear + kYears;
    ui().comboSelect(dialog, IDC_CHECKOUT_YEAR, listed ? thisYear - kFirstYear : 0);

    cardMode(dialog);
    ui().focus(dialog, IDC_CHECKOUT_CARD_NUMBER);
}

void CheckoutDialog::cardMode(Window dialog) {
    paypal_ = false;
    ui().check(dialog, IDC_CHECKOUT_USE_CARD, true);
    ui().check(dialog, IDC_CHECKOUT_USE_PAYPAL, false);
    for (int id : kCardControls) ui().enable(dialog, id, true);
    for (int id : {IDC_CHECKOUT_PAYPAL_INFO, IDC_CHECKOUT_PAYPAL_LOGIN, IDC_CHECKOUT_PAYPAL_COMPLETE,
                   IDC_CHECKOUT_PAYPAL_LOGIN_HINT, IDC_CHECKOUT_PAYPAL_COMPLETE_HINT})
        ui().enable(dialog, id, false);
}

void CheckoutDialog::paypalMode(Window dialog) {
    paypal_ = true;
    ui().check(dialog, IDC_CHECKOUT_USE_CARD, false);
    ui().check(dialog, IDC_CHECKOUT_USE_PAYPAL, true);
    for (int id : kCardControls) ui().enable(dialog, id, false);
    ui().enable(dialog, IDC_CHECKOUT_PAYPAL_INFO, true);
    // A session of a full token is completed, never started again: a new
    // session needs a new checkout.
    ui().enable(dialog, paypalSession_.size() == kTokenLength ? IDC_CHECKOUT_PAYPAL_COMPLETE : IDC_CHECKOUT_PAYPAL_LOGIN,
                true);
    ui().enable(dialog, IDC_CHECKOUT_PAYPAL_LOGIN_HINT, true);
    ui().enable(dialog, IDC_CHECKOUT_PAYPAL_COMPLETE_HINT, true);
}

void CheckoutDialog::enableCurrentButton(Window dialog) {
    if (!paypal_)
        ui().enable(dialog, IDC_CHECKOUT_PAY_BY_CARD, true);
    else
        ui().enable(dialog, paypalSession_.empty() ? IDC_CHECKOUT_PAYPAL_LOGIN : IDC_CHECKOUT_PAYPAL_COMPLETE, true);
}

int CheckoutDialog::validateCardForm(Window dialog) {
    card_.wipe();
    card_.number = ui().getText(dialog, IDC_CHECKOUT_CARD_NUMBER, 31);
    card_.ccv = ui().getText(dialog, IDC_CHECKOUT_CCV, 4);
    card_.name = ui().getText(dialog, IDC_CHECKOUT_CARD_NAME, 149);
    std::string month = ui().getText(dialog, IDC_CHECKOUT_MONTH, 9);
    std::string year = ui().getText(dialog, IDC_CHECKOUT_YEAR, 9);
    card_.expiry.reserve(month.size() + year.size());
    card_.expiry += month;
    card_.expiry += year;
    // Pasted text passes the digits-only style of the fields, and the month
    // and year boxes take typing: everything is checked here.
    const bool complete = allDigits(card_.number) && card_.number.size() >= 13 && allDigits(card_.ccv) &&
                          card_.ccv.size() >= 3 && monthText(month) && year.size() == 2 && allDigits(year) &&
                          store().storeReady && commerce().cartFilled;
    wipe(month);
    wipe(year);
    if (!complete) {
        card_.wipe();
        const char text[] =
            "The data you entered is incomplete. Please make sure you enter the correct information and try again.";
        ui().setText(dialog, IDC_CHECKOUT_STATUS, text);
        ui().messageBox(dialog, text, "Incomplete Information", kMbIconExclamation, nullptr);
        return -2;
    }
    if (card_.name.size() < 3) {
        card_.wipe();
        ui().messageBox(dialog, "Your Name on Card is invalid. Please enter a longer billing name.", "Error", kMbOk,
                        nullptr);
        return -2;
    }
    return 1;
}

std::string CheckoutDialog::purchaseBody(bool paypal) const {
    const SessionState& s = session();
    const CommerceState& c = commerce();
    // The tax rate goes out as the store gave it; one that is not a decimal
    // number would add other fields to the form.
    if (!isTaxRate(s.taxRate)) throw std::invalid_argument("tax rate");
    std::string name = paypal ? std::string() : formEncode(card_.name);
    SecretBody body(orderSize(name.size() + card_.number.size() + card_.expiry.size() + card_.ccv.size() +
                              paypalSession_.size() + s.taxRate.size()));
    body.add("action=purchase");
    appendOrder(body);
    // The token (letters and digits) and the card fields (digits, checked by
    // validateCardForm) are values rawValue leaves as they are; they go in
    // directly, so that no further copy of the card is made.
    if (paypal) {
        body.add("&paypal=yes&cardnum=").add(paypalSession_);
    } else {
        body.add("&cname=").add(name).add("&cardnum=").add(card_.number);
        body.add("&expdate=").add(card_.expiry).add("&ccv=").add(card_.ccv);
    }
    wipe(name);
    body.add("&gift=no&taxrate=").add(s.taxRate).add("&total=").add(c.totalText);
    return body.take();
}

ExchangeResult CheckoutDialog::exchange(const std::string& path, std::string& body, ExchangeKind kind) {
    // The exchange takes the same bytes, not a copy, and wipes them as soon
    // as they are sent: the body carried the password (and the card).
    std::string taken;
    taken.swap(body);
    return runExchange(storeExchange(path, std::move(taken), kind));
}

void CheckoutDialog::lockForPurchase(Window dialog, bool locked) {
    commerce().purchaseInFlight = locked;
    if (locked) {
        for (int id : kPurchaseLocks) ui().enable(dialog, id, false);
        return;
    }
    ui().enable(dialog, IDC_CHECKOUT_USE_CARD, true);
    ui().enable(dialog, IDC_CHECKOUT_USE_PAYPAL, true);
    ui().enable(dialog, IDC_CHECKOUT_CANCEL, true);
}

bool CheckoutDialog::mayBuyAgain(Window dialog) {
    if (!commerce().purchaseUnconfirmed) return true;
    return ui().messageBox(dialog, kSendAgain, kNotConfirmedCaption, kMbYesNo | kMbIconExclamation, nullptr) == kIdYes;
}

int CheckoutDialog::approve(Window dialog, const std::string& reply, const ApprovalTexts& texts) {
    // The whole reply is kept, however long the order number; what is shown
    // of it stays within bounds, so that an approval is always confirmed.
    CommerceState& c = commerce();
    c.checkoutReply = reply;
    c.purchaseUnconfirmed = false;
    cartClear();
    ui().setText(dialog, IDC_CHECKOUT_STATUS, texts.statusLine);
    ui().messageBox(dialog, texts.message.c_str(), "Information", kMbIconInformation, nullptr);
    return static_cast<int>(reply.size());
}

int CheckoutDialog::unknownOutcome(Window dialog) {
    // The request left, and no whole answer came back: the store may have
    // charged. Its list of the account's purchases tells.
    ui().setText(dialog, IDC_CHECKOUT_STATUS, kChecking);
    const std::vector<std::string> products = cartProductIds();
    const PurchaseCheck check = checkPurchaseWentThrough(products);
    lockForPurchase(dialog, false);
    if (check.wentThrough) {
        ApprovalTexts texts = approvalTexts(check.orderNumber);
        if (check.orderNumber.empty()) {
            // A purchase record without a number: no "order number is" with nothing after it.
            texts.statusLine = "Your purchase has been approved!";
            texts.message = texts.statusLine + texts.message.substr(texts.message.find("\n\n"));
        }
        texts.message = "The connection to the store was lost, but the store confirms your purchase. " + texts.message;
        return approve(dialog, "approved|" + check.orderNumber, texts);
    }
    CommerceState& c = commerce();
    c.checkoutOutcome = 1;
    c.purchaseUnconfirmed = true;
    enableCurrentButton(dialog);
    ui().setText(dialog, IDC_CHECKOUT_STATUS, "Status: The store has not confirmed the purchase.");
    ui().messageBox(dialog, kNotConfirmed, kNotConfirmedCaption, kMbIconExclamation, nullptr);
    return kPurchaseUnrecognised;
}

int CheckoutDialog::submitPurchase(Window dialog, bool paypal) {
    CommerceState& c = commerce();
    c.checkoutOutcome = 0;
    std::string body;
    try {
        body = purchaseBody(paypal);
    } catch (...) {
        // Nothing was sent: the dialog stays for another attempt.
        wipe(body);
        card_.wipe();
        c.checkoutOutcome = 1;
        ui().setText(dialog, IDC_CHECKOUT_STATUS, kUnspecified);
        ui().messageBox(dialog, kUnspecified, "Purchase Error", kMbIconHand, nullptr);
        return kPurchaseUnrecognised;
    }
    // Nothing can send the purchase again, switch modes or leave checkout
    // until the store's answer is known, however long it works on it.
    lockForPurchase(dialog, true);
    ui().setText(dialog, IDC_CHECKOUT_STATUS, kProcessing);
    const ExchangeResult sent = exchange("/cgi-bin/orvaneprocess1.asp", body, ExchangeKind::Purchase);
    card_.wipe();

    if (sent.outcome == ExchangeOutcome::Quit) {
        // The customer chose to quit while the store worked on it.
        lockForPurchase(dialog, false);
        c.checkoutOutcome = 1;
        return kPurchaseUnrecognised;
    }
    if (!sent.answered() && sent.sent) return unknownOutcome(dialog);

    // An answer, or a request that never reached the store (nothing charged):
    // the outcome is known, and checkout is the customer's again.
    lockForPurchase(dialog, false);
    const std::string& reply = sent.reply;
    if (sent.answered()) c.purchaseUnconfirmed = false;
    c.checkoutReply = reply;
    if (startsWith(reply, "approved|")) return approve(dialog, reply, approvalTexts(reply.substr(9)));
    c.checkoutOutcome = 1;
    enableCurrentButton(dialog);
    int result = kPurchaseRefused;
    if (startsWith(reply, "Error:")) {
        const std::string shown = displayText(reply);
        ui().setText(dialog, IDC_CHECKOUT_STATUS, shown);
        ui().messageBox(dialog, shown.c_str(), "Purchase Error", kMbIconHand, nullptr);
    } else if (startsWith(reply, "Declined")) {
        ui().setText(dialog, IDC_CHECKOUT_STATUS, displayText(reply));
        ui().messageBox(dialog, "Your transaction has been declined.", "Purchase Error", kMbIconHand, nullptr);
    } else if (startsWith(reply, "no_serial")) {
        ui().setText(dialog, IDC_CHECKOUT_STATUS, displayText(reply));
        ui().messageBox(dialog,
                        "Unfortunately the system is out of serial numbers or voucher codes for this transaction. "
                        "Please try again soon or notify customer service.",
                        "No Serial Numbers Available", kMbIconHand, nullptr);
    } else {
        // A reply of no known kind, or a request that never left.
        ui().setText(dialog, IDC_CHECKOUT_STATUS, kUnspecified);
        ui().messageBox(dialog, kUnspecified, "Purchase Error", kMbIconHand, nullptr);
        result = kPurchaseUnrecognised;
    }
    return result;
}

int CheckoutDialog::startPaypalSession(Window dialog) {
    commerce().checkoutOutcome = 0;
    std::string body;
    try {
        SecretBody order(orderSize(0));
        order.add("mode=setexp");
        appendOrder(order);
        order.add("&curtype=USD&total=").add(commerce().totalText);
        body = order.take();
        ui().enable(dialog, IDC_CHECKOUT_PAYPAL_LOGIN, false);
        ui().enable(dialog, IDC_CHECKOUT_PAYPAL_COMPLETE, false);
        wipe(paypalSession_);
        const std::string reply = exchange("/orvanepaypal1.asp", body, ExchangeKind::Text).reply;
        commerce().checkoutReply = reply;
        if (startsWith(reply, "ok|")) {
            // The token goes into an address handed to the shell and into
            // the purchase: letters and digits only.
            const std::string token = reply.substr(3, kTokenLength);
            if (lettersAndDigits(token)) {
                paypalSession_ = token;
                ui().shellOpen(dialog, storePageUrl("/orvanepaypal1.asp?session=" + paypalSession_));
                ui().enable(dialog, IDC_CHECKOUT_PAYPAL_COMPLETE, true);
                return 1;
            }
        }
        const std::string shown = startsWith(reply, "Error:") ? displayText(reply) : std::string(kPaypalUndefined);
        ui().messageBox(dialog, shown.c_str(), "Error", kMbOk, nullptr);
        ui().enable(dialog, IDC_CHECKOUT_PAYPAL_LOGIN, true);
        return 0;
    } catch (...) {
        wipe(body);
        ui().messageBox(dialog,
                        "There was an error in the PayPal function call. Please contact support if you keep getting "
                        "this error.",
                        "Error", kMbOk, nullptr);
        ui().enable(dialog, IDC_CHECKOUT_PAYPAL_LOGIN, true);
        return -1;
    }
}

void CheckoutDialog::end(Window dialog) {
    wipe(paypalSession_);
    card_.wipe();
    ui().endDialog(dialog, 0);
}

void CheckoutDialog::pay(Window dialog, bool paypal) {
    if (!usableCredentials(session().email, session().password)) {
        ui().messageBox(dialog,
                        "Invalid account information selected. Please make sure you have selcted a valid Orvane "
                        "account email and password. Use the Account button to set your account information.",
                        "Invalid Account Information", kMbOk, nullptr);
        return;
    }
    if (!paypal && validateCardForm(dialog) != 1) return;
    if (!mayBuyAgain(dialog)) {
        card_.wipe();
        return;
    }
    result_ = submitPurchase(dialog, paypal);
    if (commerce().checkoutOutcome == 0) end(dialog);
}

bool CheckoutDialog::onCommand(Window dialog, int id, int /*code*/) {
    switch (id) {
    case IDC_CHECKOUT_USE_CARD:
        if (ui().isChecked(dialog, id)) {
            cardMode(dialog);
            ui().focus(dialog, IDC_CHECKOUT_CARD_NUMBER);
        }
        return true;
    case IDC_CHECKOUT_USE_PAYPAL:
        if (ui().isChecked(dialog, id)) {
            paypalMode(dialog);
            ui().focus(dialog, IDC_CHECKOUT_PAYPAL_LOGIN);
        }
        return true;
    case IDC_CHECKOUT_PAY_BY_CARD:
        pay(dialog, false);
        return true;
    case IDC_CHECKOUT_PAYPAL_LOGIN:
        startPaypalSession(dialog);
        return true;
    case IDC_CHECKOUT_PAYPAL_COMPLETE:
        pay(dialog, true);
        return true;
    case IDC_CHECKOUT_CANCEL:
        commerce().checkoutOutcome = 2;
        end(dialog);
        return true;
    case kCancelCommand:
        end(dialog);
        return true;
    default:
        return false;
    }
}

bool CheckoutDialog::onNotify(Window dialog, int id, int code) {
    if (id != IDC_CHECKOUT_TERMS_LINK || (code != kNmClick && code != kNmReturn)) return false;
    ui().shellOpen(dialog, storePageUrl("/view.asp?page=tos"));
    return true;
}

int openCheckout(std::string& reply, CommerceHost& host) {
    reply.clear();
    if (!store().storeReady) return 0;
    if (!commerce().cartFilled) return -1;
    try {
        if (!usableCredentials(session().email, session().password)) {
            host.askForLogin();
            if (!usableCredentials(session().email, session().password)) {
                ui().messageBox(windows().dialogParent,
                                "The purchase screen could not be opened as the login or password data is invalid.",
                                "Error", kMbOk, nullptr);
                return 0;
            }
        }
        buildProductList();
        // The tax of the cart as it is now.
        commerce().taxText = formatCents(cartTotals().taxCents);
        CheckoutDialog dialog(host);
        ui().runDialog(IDD_CHECKOUT, windows().dialogParent, dialog);
        if (dialog.result() == kPurchaseRefused) return -1;
        if (commerce().checkoutOutcome == 0) {
            reply = commerce().checkoutReply.substr(0, static_cast<std::size_t>(dialog.result()));
            return dialog.result();
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // namespace orvane
