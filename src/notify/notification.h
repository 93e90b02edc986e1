// The vendor's numbered notification: the plain request, the reply's id and
// text, the rule that decides whether it is shown, and the check that the
// main window runs once per process after its first paint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace orvane {

// A reply cut into its parts: the first ten characters are the number
// (right-aligned with spaces), the rest is the text.
struct NotificationReply {
    bool received = false;  // false for a reply shorter than ten characters
    std::string id;         // the ten characters without their spaces
    std::string text;
};
NotificationReply splitNotification(const std::string& reply);

// A notification number: decimal digits only, read into 64 bits. Anything
// else (empty, a sign, a letter, a space, more than fits) is no number.
std::optional<std::uint64_t> notificationNumber(const std::string& text);

// The settings value that remembers the last hidden notification.
std::string rememberedNotificationName(const std::string& vendorId);

// Whether a received notification is shown: its number is a number above the
// remembered one and its text is not empty. A remembered value that is
// missing or no number counts as 0 (nothing hidden yet).
bool notificationShows(const NotificationReply& reply, const std::string& remembered);

// Sends the notification request (a plain request) at the program's start;
// notify is told with its own message `message` when the reply is there.
void startNotification(Window notify, int message);

inline constexpr int kNotificationOnItsWay = -1;

// Takes the store's notification into notifications(): the reply of the
// request started before (kNotificationOnItsWay while it has not ended: the
// window never waits for it), or of one made now. 1 when one was received,
// else 0 (the text emptied).
int fetchNotification();

// Takes the notification and, when it is to be shown, opens dialog 117 over
// owner (the main window). false while the reply is still on its way: the
// check is made again when it arrives.
bool checkStoreNotification(Window owner);

}  // namespace orvane
