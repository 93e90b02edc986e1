// The notification reply: any bytes as the store's answer to the plain
// notification request, with any remembered value. splitNotification takes
// the first ten characters without their spaces as the id and the rest as
// the text; notificationNumber reads digits only, and a number written back
// as text reads the same. checkStoreNotification shows a notification with a
// text whose number is above the remembered one, whole, with every line
// break as CR LF and nothing that cannot be drawn; hidden by the customer, the same reply shows no more, while the next
// number shows again. Looking never writes the remembered value.
#include <algorithm>
#include <optional>
#include <string>

#include "base/display_text.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "notification_dialog_ids.h"
#include "notify/notification.h"
#include "notify/notify_state.h"

namespace {

const char kPath[] = "/orvanepurchase1.asp";
const char kRemembered[] = "tolstdnotifyid";

// The largest number notificationNumber reads, as text.
const std::string kMax = "18446744073709551615";

bool digitsOnly(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// Whether digits (any count) fit in 64 bits: without their leading zeros,
// fewer digits than kMax, or as many and not above it.
bool fits(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return true;
    const std::string d = digits.substr(first);
    return d.size() < kMax.size() || (d.size() == kMax.size() && d <= kMax);
}

void checkNumber(const std::string& text) {
    const std::optional<std::uint64_t> n = orvane::notificationNumber(text);
    FUZZ_CHECK(n.has_value() == (digitsOnly(text) && fits(text)));
    if (!n) return;
    const std::string written = orvane::uint64ToText(*n);
    const std::size_t first = text.find_first_not_of('0');
    FUZZ_CHECK(written == (first == std::string::npos ? "0" : text.substr(first)));
    FUZZ_CHECK(orvane::notificationNumber(written) == n);
}

bool bareBreak(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return true;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const bool keyExists = in.flag();
    const bool hide = in.flag();
    const std::string remembered = in.text();
    const std::string reply = in.rest();

    // The reader alone.
    const orvane::NotificationReply parts = orvane::splitNotification(reply);
    FUZZ_CHECK(parts.received == (reply.size() >= 10));
    if (parts.received) {
        std::string idChars = reply.substr(0, 10);
        idChars.erase(std::remove(idChars.begin(), idChars.end(), ' '), idChars.end());
        FUZZ_CHECK(parts.id == idChars);
        FUZZ_CHECK(parts.text == reply.substr(10));
    } else {
        FUZZ_CHECK(parts.id.empty() && parts.text.empty());
    }
    checkNumber(parts.id);
    checkNumber(remembered);
    checkNumber(reply);
    FUZZ_CHECK(!orvane::notificationShows(parts, parts.id));

    // The check after the first paint.
    orvane::fuzz::Ports ports;
    ports.storeReady();
    ports.settings.keyExists = keyExists;
    if (!remembered.empty()) ports.settings.values[kRemembered] = remembered;
    ports.transport.reply(kPath, reply);
    auto& ui = ports.ui;
    int shown = 0;
    ui.dialogScripts[IDD_NOTIFICATION] = [&](orvane::Window d, orvane::DialogLogic& logic) {
        ++shown;
        const std::string text = ui.text(d, IDC_NOTIFY_TEXT);
        FUZZ_CHECK(text == orvane::displayText(orvane::crlfLineBreaks(parts.text), orvane::kScrollingText));
        FUZZ_CHECK(text.find('\0') == std::string::npos);
        FUZZ_CHECK(!text.empty() && !bareBreak(text));
        if (hide) {
            ui.check(d, IDC_NOTIFY_HIDE, true);
            logic.onCommand(d, IDC_NOTIFY_HIDE, orvane::kBnClicked);
        }
        logic.onCommand(d, IDC_NOTIFY_CONTINUE, orvane::kBnClicked);
        return 0;
    };
    orvane::checkStoreNotification(orvane::test::FakeUi::kMain);
    FUZZ_CHECK(ports.transport.count(kPath) == 1);
    FUZZ_CHECK(orvane::notifications().notificationText == parts.text);
    if (parts.received) FUZZ_CHECK(orvane::notifications().notificationId == parts.id);
    FUZZ_CHECK(shown == (orvane::notificationShows(parts, keyExists ? remembered : "") ? 1 : 0));
    if (shown == 0 || !hide) {
        // Nothing is remembered that the customer did not hide.
        FUZZ_CHECK(ports.settings.keyExists == keyExists);
        FUZZ_CHECK(ports.settings.values.count(kRemembered) == (remembered.empty() ? 0u : 1u));
        if (!remembered.empty()) FUZZ_CHECK(ports.settings.values[kRemembered] == remembered);
        return 0;
    }

    // Hidden: the number is remembered as it came, and the same reply shows no more.
    FUZZ_CHECK(ports.settings.values[kRemembered] == parts.id);
    orvane::checkStoreNotification(orvane::test::FakeUi::kMain);
    FUZZ_CHECK(shown == 1);
    // The next number shows again, when it still fits in the ten characters.
    const std::string next = orvane::uint64ToText(*orvane::notificationNumber(parts.id) + 1);
    if (next.size() <= 10) {
        ports.transport.reply(kPath, std::string(10 - next.size(), ' ') + next + parts.text);
        orvane::checkStoreNotification(orvane::test::FakeUi::kMain);
        FUZZ_CHECK(shown == 2);
    }
    return 0;
}
