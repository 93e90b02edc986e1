#include "base/money.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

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

// Exact decimal arithmetic for the charges: a magnitude is a string of
// decimal digits, most significant first, so that a product of two amounts
// is never cut or rounded before the one rounding to cents, whatever the
// texts hold (18 digits times 18 digits, or a percent with 18 decimals, do
// not fit 64 bits).
struct Exact {
    bool negative = false;
    std::string digits = "0";  // no leading zeros, "0" for zero
    int scale = 0;             // value = digits / 10^scale
};

std::string trimmed(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

Exact exactOf(const Decimal& d) {
    const std::uint64_t magnitude =
        d.units < 0 ? 0 - static_cast<std::uint64_t>(d.units) : static_cast<std::uint64_t>(d.units);
    return {d.units < 0, std::to_string(magnitude), d.scale};
}

// Magnitudes: which is larger, their sum, their difference (a >= b), their product.
int compareDigits(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string addDigits(const std::string& a, const std::string& b) {
    std::string sum;
    int carry = 0;
    for (std::size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
        int d = carry;
        if (i < a.size()) d += a[a.size() - 1 - i] - '0';
        if (i < b.size()) d += b[b.size() - 1 - i] - '0';
        sum.insert(sum.begin(), static_cast<char>('0' + d % 10));
        carry = d / 10;
    }
    return trimmed(sum);
}

std::string subtractDigits(const std::string& a, const std::string& b) {
    std::string difference(a.size(), '0');
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = a[a.size() - 1 - i] - '0' - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = d < 0;
        difference[a.size() - 1 - i] = static_cast<char>('0' + (d + 10) % 10);
    }
    return trimmed(difference);
}

std::string multiplyDigits(const std::string& a, const std::string& b) {
    std::vector<int> sum(a.size() + b.size(), 0);
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;) sum[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    for (std::size_t k = sum.size(); k-- > 1;) {
        sum[k - 1] += sum[k] / 10;
        sum[k] %= 10;
    }
    std::string digits;
    for (int d : sum) digits += static_cast<char>('0' + d);
    return trimmed(digits);
}

// Both at the larger scale (zeros appended to the other's digits).
void alignScales(Exact& a, Exact& b) {
    if (a.scale < b.scale) {
        if (a.digits != "0") a.digits.append(static_cast<std::size_t>(b.scale - a.scale), '0');
        a.scale = b.scale;
    } else if (b.scale < a.scale) {
        alignScales(b, a);
    }
}

Exact subtract(Exact a, Exact b) {
    alignScales(a, b);
    Exact r;
    r.scale = a.scale;
    if (a.negative != b.negative) {
        r.negative = a.negative;
        r.digits = addDigits(a.digits, b.digits);
    } else if (compareDigits(a.digits, b.digits) >= 0) {
        r.negative = a.negative;
        r.digits = subtractDigits(a.digits, b.digits);
    } else {
        r.negative = !a.negative;
        r.digits = subtractDigits(b.digits, a.digits);
    }
    if (r.digits == "0") r.negative = false;
    return r;
}

Exact multiply(const Exact& a, const Exact& b) {
    Exact r{a.negative != b.negative, multiplyDigits(a.digits, b.digits), a.scale + b.scale};
    if (r.digits == "0") r.negative = false;
    return r;
}

// The value in cents, half a cent away from zero; an amount beyond 64 bits
// of cents (no store charges one) stays at the largest that fits.
std::int64_t cents(const Exact& e) {
    std::string digits = e.digits;
    if (e.scale <= 2) {
        if (digits != "0") digits.append(static_cast<std::size_t>(2 - e.scale), '0');
    } else {
        const std::size_t drop = static_cast<std::size_t>(e.scale - 2);
        // The first digit dropped decides: 5 or more is at least half a cent.
        const char first = digits.size() > drop ? digits[digits.size() - drop] : (digits.size() == drop ? digits[0] : '0');
        digits = digits.size() > drop ? digits.substr(0, digits.size() - drop) : "0";
        if (first >= '5') digits = addDigits(digits, "1");
    }
    const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX);
    std::uint64_t value = 0;
    for (char c : digits) {
        const unsigned d = static_cast<unsigned>(c - '0');
        if (value > (limit - d) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + d;
    }
    return e.negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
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

bool isTaxRate(const std::string& text) {
    constexpr std::size_t kMaxDecimals = 6;
    if (text == "0") return true;
    if (text.size() < 3 || text.size() > 2 + kMaxDecimals || text[0] != '0' || text[1] != '.') return false;
    for (std::size_t i = 2; i < text.size(); ++i)
        if (!isDigit(text[i])) return false;
    return true;
}

std::int64_t amountCents(const std::string& text) { return cents(exactOf(parseDecimal(text))); }

std::string formatCents(std::int64_t cents) {
    const bool negative = cents < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction.insert(0, 1, '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

std::string itemTax(const std::string& price, const std::string& taxRate) {
    return formatCents(cents(multiply(exactOf(parseDecimal(price)), exactOf(parseDecimal(taxRate)))));
}

std::string discountedPrice(const std::string& price, const Decimal& percent) {
    // (100 - percent) / 100
    Exact factor = subtract(Exact{false, "100", 0}, exactOf(percent));
    factor.scale += 2;
    return formatCents(cents(multiply(exactOf(parseDecimal(price)), factor)));
}

}  // namespace orvane
