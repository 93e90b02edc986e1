// What the diagnostic log may hold, decided in one place: each event has a
// short allow-list of fields, each with the kind of value it may carry and a
// length limit. A field an event does not list is never written, whatever a
// caller hands in, so a new call cannot leak a password, a card field, a
// token or a request or reply body by accident; an e-mail address is written
// masked, and free text has e-mail addresses and card-length numbers in it
// masked too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvane {

enum class LogEvent : int {
    Start,       // the program started: version, Windows, screen resolution, store
    Exchange,    // one exchange with the store ended (or was given up on)
    Download,    // one download attempt ended
    Login,       // the store checked the account's login
    MessageBox,  // a message box was shown
    Failure,     // something failed that shows no message box
    Crash,       // the program is ending on an unhandled exception
};

// One named value handed to the log. Numbers are turned into text here.
struct LogField {
    const char* name;
    std::string value;

    LogField(const char* n, std::string_view v) : name(n), value(v) {}
    LogField(const char* n, const std::string& v) : name(n), value(v) {}
    LogField(const char* n, const char* v) : name(n), value(v ? v : "") {}
    template <typename N, std::enable_if_t<std::is_integral_v<N> && !std::is_same_v<N, bool> &&
                                               !std::is_same_v<N, char>, int> = 0>
    LogField(const char* n, N number) : name(n), value(std::to_string(number)) {}
};

// The line of an event (without its line break): the UTC time with
// milliseconds, the thread, the event's name and the fields its allow-list
// names, in the list's order. A field given twice is written once (the
// first); an empty one is left out.
//   2026-12-13 07:21:40.123Z [1234] exchange path=/orvanepurchase1.asp action=catalog status=200 ...
std::string formatLogLine(LogEvent event, std::span<const LogField> fields, std::int64_t utcMs,
                          unsigned long thread);

// "2026-12-13 07:21:40.123Z" for milliseconds since 1970-01-01 00:00 UTC.
std::string utcTimeText(std::int64_t utcMs);

// An e-mail address as the log shows it: its first character and its domain
// ("e***@orvane.test"); "***" when it has no "@".
std::string maskEmail(std::string_view email);

// The names of the fields an event may carry, in order.
std::vector<std::string> logFieldNames(LogEvent event);

}  // namespace orvane
