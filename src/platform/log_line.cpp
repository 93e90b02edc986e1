/*
 * Builds each diagnostic log line from an event and the caller's fields. Only the fields that the
 * event's rule allows are kept, and each value is shaped by its kind: a short word with odd
 * characters replaced, quoted and escaped free text, or a masked e-mail address. Word and text
 * values first pass through scrub, which hides long digit runs and any e-mail address inside them.
 * formatLogLine puts the UTC time, the thread number and the event name in front of the fields,
 * and logFieldNames gives an event's allowed names in the order lines print them.
 */
#include "platform/log_line.h"

#include <cstdio>

namespace orvane {

namespace {

enum class Kind {
    Word,   // an id, a number, a path, a host: a few safe characters, no blanks
    Text,   // free text in quotes (a caption, a message, a file name)
    Email,  // an e-mail address, always masked
};

struct FieldRule {
    const char* name;
    Kind kind;
    std::size_t max;  // characters of the value kept (of free text: before escaping)
};

// Pairs the event name printed in the line with its allowed fields, in print order.
struct EventRule {
    const char* name;
    std::span<const FieldRule> fields;
};

// The allow-list. Nothing that is not named here reaches the log: never a
// password, a card field (number, name, expiry, CCV), a PayPal token, a
// request or reply body, or an unmasked e-mail address. Of a form only its
// `action` or `mode` key goes in; of a store address only its path.
constexpr FieldRule kStartFields[] = {
    {"version", Kind::Word, 32}, {"windows", Kind::Text, 100}, {"dpi", Kind::Word, 8}, {"store", Kind::Word, 128}};
constexpr FieldRule kExchangeFields[] = {
    {"path", Kind::Word, 128}, {"action", Kind::Word, 32}, {"mode", Kind::Word, 32}, {"status", Kind::Word, 8},
    {"bytes", Kind::Word, 20}, {"ms", Kind::Word, 12},     {"sent", Kind::Word, 4},  {"outcome", Kind::Word, 16}};
constexpr FieldRule kDownloadFields[] = {
    {"product", Kind::Word, 64}, {"file", Kind::Text, 120}, {"mirror", Kind::Word, 128},
    {"from", Kind::Word, 20},    {"bytes", Kind::Word, 20}, {"ms", Kind::Word, 12},
    {"speed", Kind::Word, 24},   {"outcome", Kind::Word, 16}, {"reason", Kind::Text, 160}};
constexpr FieldRule kLoginFields[] = {
    {"account", Kind::Email, 100}, {"result", Kind::Word, 24}, {"purchases", Kind::Word, 12}};
constexpr FieldRule kBoxFields[] = {{"caption", Kind::Text, 100}, {"text", Kind::Text, 200}};
constexpr FieldRule kFailureFields[] = {{"where", Kind::Word, 48}, {"what", Kind::Text, 200}, {"code", Kind::Word, 24}};
constexpr FieldRule kCrashFields[] = {{"what", Kind::Text, 200},  {"code", Kind::Word, 24}, {"address", Kind::Word, 24},
                                      {"thread", Kind::Word, 12}, {"report", Kind::Text, 260}};

// A Crash event, and any value outside the listed ones, falls past the switch to the crash rule.
EventRule ruleOf(LogEvent event) {
    switch (event) {
    case LogEvent::Start:
        return {"start", kStartFields};
    case LogEvent::Exchange:
        return {"exchange", kExchangeFields};
    case LogEvent::Download:
        return {"download", kDownloadFields};
    case LogEvent::Login:
        return {"login", kLoginFields};
    case LogEvent::MessageBox:
        return {"box", kBoxFields};
    case LogEvent::Failure:
        return {"failure", kFailureFields};
    case LogEvent::Crash:
        break;
    }
    return {"crash", kCrashFields};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The characters a Word value may keep; word() turns every other character into '_'.
bool isWordChar(char c) {
    return isAlnum(c) || c == '.' || c == '_' || c == ':' || c == '/' || c == '+' || c == '-';
}
bool isLocalPartChar(char c) { return isAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-'; }
bool isDomainChar(char c) { return isAlnum(c) || c == '.' || c == '-'; }

// Card numbers run from 13 to 19 digits; nothing the log needs is that long.
constexpr std::size_t kCardLikeDigits = 13;

// The text with every e-mail address masked and every run of 13 or more
// digits (blanks or dashes between groups allowed, as a card is written)
// replaced.
std::string scrub(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A digit run may hold single blanks or dashes, each only when a digit follows, and it
        // ends at its last digit. For example, "card 4111-1111-1111-1111." has 16 digits and
        // becomes "card [number].", while "tel 555 0100" keeps its 7 digits.
        if (isDigit(c)) {
            std::size_t end = i, digits = 0, lastDigit = i;
            while (end < text.size()) {
                if (isDigit(text[end])) {
                    ++digits;
                    lastDigit = end;
                    ++end;
                } else if ((text[end] == ' ' || text[end] == '-') && end + 1 < text.size() && isDigit(text[end + 1])) {
                    ++end;
                } else {
                    break;
                }
            }
            if (digits >= kCardLikeDigits) {
                out += "[number]";
            } else {
                out.append(text.substr(i, lastDigit + 1 - i));
            }
            // Scanning resumes right after the last digit, so a separator that trails the run is
            // copied as ordinary text on the next pass.
            i = lastDigit + 1;
            continue;
        }
        // The local part is taken back from what has already been written out (digits included)
        // and the domain forward from the input. Both need at least one character, or the '@' is
        // copied as it is. For example, "mail x.y@host now" becomes "mail x***@host now".
        if (c == '@') {
            std::size_t start = out.size();
            while (start > 0 && isLocalPartChar(out[start - 1])) --start;
            std::size_t end = i + 1;
            while (end < text.size() && isDomainChar(text[end])) ++end;
            if (start < out.size() && end > i + 1) {
                const std::string address = out.substr(start) + std::string(text.substr(i, end - i));
                out.resize(start);
                out += maskEmail(address);
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// An '@' becomes '_' like any other non-word character, so no address is formed here. The cut to
// max applies to the scrubbed text.
std::string word(std::string_view value, std::size_t max) {
    std::string cleaned(value);
    for (char& c : cleaned)
        if (!isWordChar(c)) c = '_';
    std::string out = scrub(cleaned);
    if (out.size() > max) out.resize(max);
    return out;
}

// Cuts to max before escaping, so escapes can make the value longer than max, and marks a cut with
// "..." inside the quotes. With max 5, "hello world" gives "hello..." in quotes. Any other control
// character becomes a blank.
std::string quoted(std::string_view value, std::size_t max) {
    std::string text = scrub(value);
    const bool cut = text.size() > max;
    if (cut) text.resize(max);
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
        }
    }
    if (cut) out += "...";
    return out + "\"";
}

// Email values are cut to max before masking, so a cut that drops the '@' leaves "***".
std::string valueOf(const FieldRule& rule, const std::string& value) {
    switch (rule.kind) {
    case Kind::Word:
        return word(value, rule.max);
    case Kind::Text:
        return quoted(value, rule.max);
    case Kind::Email:
        break;
    }
    return maskEmail(std::string_view(value).substr(0, rule.max));
}

}  // namespace

// Keeps the first character only when it is a letter or digit, and keeps the domain after the last
// '@' with odd characters turned into '_'. For example, "ann@host" gives "a***@host", "_x@host"
// gives "****@host", and a text with no '@' gives "***".
std::string maskEmail(std::string_view email) {
    const std::size_t at = email.rfind('@');
    if (at == std::string_view::npos) return "***";
    const char first = at > 0 && isAlnum(email[0]) ? email[0] : '*';
    std::string domain;
    for (char c : email.substr(at + 1))
        domain += isDomainChar(c) ? c : '_';
    return std::string(1, first) + "***@" + domain;
}

// Milliseconds and seconds are split with flooring, so times before 1970 come out right: -1 gives
// the day before 1970's first at 23:59:59.999Z.
std::string utcTimeText(std::int64_t utcMs) {
    std::int64_t seconds = utcMs / 1000;
    std::int64_t ms = utcMs % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    std::int64_t days = seconds / 86400;
    std::int64_t inDay = seconds % 86400;
    if (inDay < 0) {
        inDay += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    const std::int64_t z = days + 719468;
    // Counts in 400-year eras of 146097 days each, with years taken to begin in March so that a
    // leap day ends its year. mp counts months from March, which is why months 1 and 2 add one to
    // the year below.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lldZ",
                  static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(inDay / 3600), static_cast<long long>(inDay % 3600 / 60),
                  static_cast<long long>(inDay % 60), static_cast<long long>(ms));
    return buffer;
}

std::string formatLogLine(LogEvent event, std::span<const LogField> fields, std::int64_t utcMs,
                          unsigned long thread) {
    // The line head is the time, the thread in brackets, then the event name, as in "... [3]
    // failure where=crash-notice".
    const EventRule rule = ruleOf(event);
    std::string line = utcTimeText(utcMs) + " [" + std::to_string(thread) + "] " + rule.name;
    // Walks the allow-list rather than the caller's fields, so fields always print in rule order
    // and unlisted names never appear. For each allowed name only the first field with that name
    // counts, and an empty value leaves the field out without trying a later one.
    for (const FieldRule& allowed : rule.fields) {
        for (const LogField& field : fields) {
            if (std::string_view(field.name) != allowed.name) continue;
            if (!field.value.empty()) line += std::string(" ") + allowed.name + "=" + valueOf(allowed, field.value);
            break;
        }
    }
    return line;
}

// Returns the names in the rule's order; an event outside the switch gets the crash rule's names.
std::vector<std::string> logFieldNames(LogEvent event) {
    std::vector<std::string> names;
    for (const FieldRule& field : ruleOf(event).fields) names.push_back(field.name);
    return names;
}

}  // namespace orvane
