#include "base/money.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvane {

namespace {

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

double parseAmount(const std::string& text) {
    // std::from_chars never looks at the locale, so a program (or a library)
    // that switches the C locale cannot turn "7.50" into 7. It takes neither
    // leading blanks, a "+" nor the "0x" prefix, so those are handled here.
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && isCSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || *p == '+' || *p == '-') return 0;  // a second sign: no number

    double value = 0;
    std::from_chars_result r{};
    const bool hex = end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                     ((p + 2 < end && isHexDigit(p[2])) || (end - p >= 4 && p[2] == '.' && isHexDigit(p[3])));
    if (hex)
        r = std::from_chars(p + 2, end, value, std::chars_format::hex);
    else
        r = std::from_chars(p, end, value, std::chars_format::general);

    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: strtod gives the same infinity or
        // zero that the standard conversion would. The program never changes
        // the C locale, so its decimal point is ".".
        value = std::strtod(p, nullptr);
        return negative ? -value : value;
    }
    if (r.ec != std::errc()) return 0;
    return negative ? -value : value;
}

std::string formatMoney(double x) {
    char buffer[400];  // DBL_MAX has 309 digits before the point
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) return {};
    return std::string(buffer, r.ptr);
}

namespace {

constexpr int kMaxDigits = 18;  // units stay well inside 64 bits

std::int64_t pow10(int n) {
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// units / 10^scale in cents, half away from zero. Computed in long double only
// when the exact product would not fit 64 bits (amounts no store sends).
std::int64_t centsOf(long double units, int scale) {
    const long double value = units / std::pow(10.0L, scale - 2);
    return static_cast<std::int64_t>(value < 0 ? -std::floor(-value + 0.5L) : std::floor(value + 0.5L));
}

std::int64_t centsOf(std::int64_t units, int scale) {
    if (scale <= 2) return units * pow10(2 - scale);
    const std::int64_t divisor = pow10(scale - 2);
    const std::int64_t whole = units / divisor;
    const std::int64_t rest = units % divisor;  // same sign as units
    if (2 * (rest < 0 ? -rest : rest) >= divisor) return units < 0 ? whole - 1 : whole + 1;
    return whole;
}

// a x b in cents: exact while the product fits, else in long double.
std::int64_t productCents(const Decimal& a, const Decimal& b) {
    const int scale = a.scale + b.scale;
    const std::int64_t limit = pow10(kMaxDigits);
    const std::int64_t ua = a.units < 0 ? -a.units : a.units;
    const std::int64_t ub = b.units < 0 ? -b.units : b.units;
    if (ub == 0 || ua <= limit / ub) return centsOf(a.units * b.units, scale);
    return centsOf(static_cast<long double>(a.units) * static_cast<long double>(b.units), scale);
}

}  // namespace

Decimal parseDecimal(const std::string& text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && isCSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    Decimal d;
    int digits = 0;
    bool any = false, point = false, fallback = false;
    for (; p < end; ++p) {
        if (isDigit(*p)) {
            any = true;
            if (d.units == 0 && *p == '0' && !point) continue;  // leading zeros
            if (digits == kMaxDigits) {
                fallback = true;
                break;
            }
            d.units = d.units * 10 + (*p - '0');
            ++digits;
            if (point) ++d.scale;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) {
        // "0x...", "inf", "nan", ".": whatever parseAmount makes of it.
        fallback = true;
    } else if (p < end && (*p == 'e' || *p == 'E')) {
        fallback = true;
    } else if (p < end && (*p == 'x' || *p == 'X') && d.units == 0 && !point) {
        fallback = true;  // "0x10"
    }
    if (fallback) {
        const double value = parseAmount(text);
        if (!(value == value) || value > 9e12 || value < -9e12) return {};  // nan, or beyond any charge
        return {static_cast<std::int64_t>(value * 1e6 + (value < 0 ? -0.5 : 0.5)), 6};
    }
    if (negative) d.units = -d.units;
    return d;
}

bool isMoneyText(const std::string& text) {
    bool digit = false, point = false;
    for (char c : text) {
        if (isDigit(c)) {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

std::int64_t amountCents(const std::string& text) {
    const Decimal d = parseDecimal(text);
    return centsOf(d.units, d.scale);
}

std::string formatCents(std::int64_t cents) {
    const bool negative = cents < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction.insert(0, 1, '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

std::string itemTax(const std::string& price, const std::string& taxRate) {
    return formatCents(productCents(parseDecimal(price), parseDecimal(taxRate)));
}

std::string discountedPrice(const std::string& price, const Decimal& percent) {
    // (100 - percent) / 100 at the percent's scale + 2.
    const std::int64_t hundred = 100 * pow10(percent.scale);
    const Decimal factor{hundred - percent.units, percent.scale + 2};
    return formatCents(productCents(parseDecimal(price), factor));
}

}  // namespace orvane
