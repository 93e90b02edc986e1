// The money readers and arithmetic on any texts: parseAmount, parseDecimal,
// isMoneyText, amountCents, itemTax and discountedPrice. Where a text is a
// plain decimal number (blanks, a sign, digits, one point: what parseDecimal
// reads exactly), every result is compared with an exact computation in
// 128-bit integers done here: the value itself, its cents, the tax of an item
// and a discounted price, each rounded half away from zero (and held at the
// largest 64-bit amount beyond it).
#include <cstdint>
#include <optional>
#include <string>

#include "base/money.h"
#include "fuzz_support.h"

namespace {

using Big = __int128;

constexpr int kExactDigits = 18;  // significant digits parseDecimal keeps exactly

struct Exact {
    Big units = 0;
    int scale = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The exact value of a plain decimal number at the start of a text, when the
// text is one (at least one digit, at most kExactDigits significant digits,
// not followed by an exponent or an "x"); nothing otherwise.
std::optional<Exact> plainDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    Exact e;
    bool any = false, point = false;
    int significant = 0;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            any = true;
            if (e.units == 0 && text[i] == '0' && !point) continue;
            if (++significant > kExactDigits) return std::nullopt;
            e.units = e.units * 10 + (text[i] - '0');
            if (point) ++e.scale;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'x' || text[i] == 'X')) return std::nullopt;
    if (negative) e.units = -e.units;
    return e;
}

Big pow10(int n) {
    Big p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// units / 10^scale in cents, half away from zero.
Big cents(Big units, int scale) {
    if (scale <= 2) return units * pow10(2 - scale);
    const Big divisor = pow10(scale - 2);
    const Big magnitude = units < 0 ? -units : units;
    Big whole = magnitude / divisor;
    if (2 * (magnitude % divisor) >= divisor) ++whole;
    return units < 0 ? -whole : whole;
}

// Cents beyond 64 bits (no store charges them) stay at the largest that fits.
std::int64_t saturated(Big c) {
    if (c > INT64_MAX) return INT64_MAX;
    if (c < -INT64_MAX) return -INT64_MAX;
    return static_cast<std::int64_t>(c);
}

std::string centsText(Big c) { return orvane::formatCents(saturated(c)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const std::string price = in.until('\0');
    const std::string rate = in.until('\0');
    const std::string percentText = in.rest();

    for (const std::string* text : {&price, &rate, &percentText}) {
        const double amount = orvane::parseAmount(*text);
        const orvane::Decimal d = orvane::parseDecimal(*text);
        FUZZ_CHECK(d.scale >= 0 && d.scale <= kExactDigits);
        const std::int64_t c = orvane::amountCents(*text);
        orvane::formatCents(c);
        const std::optional<Exact> exact = plainDecimal(*text);
        if (exact) {
            FUZZ_CHECK(Big(d.units) * pow10(exact->scale) == exact->units * pow10(d.scale));
            FUZZ_CHECK(c == saturated(cents(exact->units, exact->scale)));
            FUZZ_CHECK(amount == amount);  // a plain number is never NaN
        }
        if (orvane::isMoneyText(*text)) FUZZ_CHECK(exact || text->size() > kExactDigits);
    }

    const orvane::Decimal percent = orvane::parseDecimal(percentText);
    const std::string tax = orvane::itemTax(price, rate);
    const std::string discounted = orvane::discountedPrice(price, percent);

    const std::optional<Exact> p = plainDecimal(price), r = plainDecimal(rate), q = plainDecimal(percentText);
    if (p && r) {
        const Big exactTax = cents(p->units * r->units, p->scale + r->scale);
        FUZZ_CHECK(tax == centsText(exactTax));
    }
    if (p && q) {
        // price x (100 - percent) / 100
        const Big factor = 100 * pow10(q->scale) - q->units;
        const Big exactPrice = cents(p->units * factor, p->scale + q->scale + 2);
        FUZZ_CHECK(discounted == centsText(exactPrice));
    }
    return 0;
}
