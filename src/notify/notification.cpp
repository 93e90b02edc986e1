/*
 * Fetches the vendor's notification from the store, keeps it in the shared notify state, and shows
 * it in a dialog when its number is greater than the one remembered for that vendor.
 * startNotification begins the exchange. fetchNotification collects the result once it is done, or
 * runs the exchange inline when none was started. checkStoreNotification then decides whether to
 * show it.
 */
#include "notify/notification.h"

#include <exception>
#include <limits>

#include "net/store_request.h"
#include "net/store_state.h"
#include "notify/notification_dialog.h"
#include "notify/notify_state.h"
#include "platform/diag_log.h"
#include "platform/settings.h"
#include "notification_dialog_ids.h"

namespace orvane {

namespace {
// Width of the id field at the start of a reply.
constexpr std::size_t kIdChars = 10;
}  // namespace

// "        42Hello" (eight spaces) gives id "42" and text "Hello". A reply shorter than ten
// characters is not received; exactly ten is received with empty text.
NotificationReply splitNotification(const std::string& reply) {
    NotificationReply out;
    if (reply.size() < kIdChars) return out;
    out.received = true;
    for (char c : reply.substr(0, kIdChars))
        if (c != ' ') out.id += c;
    out.text = reply.substr(kIdChars);
    return out;
}

// Only plain decimal digits are accepted. The check rejects any value over the 64-bit maximum
// before the multiplication wraps, so "18446744073709551616" gives nullopt.
std::optional<std::uint64_t> notificationNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string rememberedNotificationName(const std::string& vendorId) { return vendorId + "notifyid"; }

// An empty or unreadable remembered id counts as 0. With nothing remembered, id "1" shows and id
// "0" never does.
bool notificationShows(const NotificationReply& reply, const std::string& remembered) {
    if (!reply.received || reply.text.empty()) return false;
    const std::optional<std::uint64_t> number = notificationNumber(reply.id);
    if (!number) return false;
    return *number > notificationNumber(remembered).value_or(0);
}

namespace {

ExchangeRequest notificationRequest() {
    // A plain request: no version suffix, the body goes with it all the same.
    return plainExchange(storeUrl("/orvanepurchase1.asp"), "tamo=2&action=tamonotify&vendorid=" + store().identity.vendorId,
                         ExchangeKind::Text);
}

}  // namespace

// A pending exchange is left alone, so repeated calls never start a second one.
void startNotification(Window notify, int message) {
    NotifyState& n = notifications();
    if (!n.pending) n.pending = startExchange(notificationRequest(), notify, message);
}

// Returns kNotificationOnItsWay while the exchange runs. Otherwise it takes the exchange out of
// the shared slot so that a later startNotification can begin anew. A short reply clears the text
// but keeps the previous id.
int fetchNotification() {
    NotifyState& pending = notifications();
    try {
        if (pending.pending && !pending.pending->done()) return kNotificationOnItsWay;
        std::unique_ptr<PendingExchange> started = std::move(pending.pending);
        // Moved into a local, the exchange is destroyed when this function returns.
        const std::string reply = started ? finishExchange(started.get()).reply : runExchange(notificationRequest()).reply;
        const NotificationReply parts = splitNotification(reply);
        if (!parts.received) {
            pending.notificationText.clear();
            return 0;
        }
        pending.notificationId = parts.id;
        pending.notificationText = parts.text;
        return 1;
    } catch (const std::exception&) {
        logEvent(LogEvent::Failure, {{"where", "notification"}, {"what", "the notification could not be read"}});
        pending.notificationText.clear();
        return 0;
    }
}

// Returns false only while the reply is still on its way, so the caller can ask again. Every other
// outcome returns true, whether or not the dialog is shown.
bool checkStoreNotification(Window owner) {
    const int fetched = fetchNotification();
    if (fetched == kNotificationOnItsWay) return false;
    if (fetched != 1) return true;
    const NotifyState& pending = notifications();
    const std::string& vendorId = store().identity.vendorId;
    // A missing key or value is "nothing hidden yet": the customer who never
    // saved a login or a folder still sees the vendor's messages.
    std::string remembered;
    readSetting(rememberedNotificationName(vendorId), remembered);
    // The stored id and text are rebuilt into a received reply for the comparison.
    if (!notificationShows({true, pending.notificationId, pending.notificationText}, remembered)) return true;
    NotificationDialog dialog({store().identity.vendorName, vendorId, pending.notificationId,
                               pending.notificationText, owner});
    platform().ui->runDialog(IDD_NOTIFICATION, owner, dialog);
    return true;
}

}  // namespace orvane
