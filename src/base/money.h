// Money arithmetic of the cart and checkout. Prices travel as decimal text;
// these helpers are the only way the program computes with them. Amounts are
// computed exactly, in whole units of a decimal scale, and rounded to cents
// half up (half a cent goes away from zero), so that every build of the
// program charges the same cents.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// The leading number of a text, read like strtod in the "C" locale (leading
// white space, sign, decimal or hexadecimal digits, exponent, inf, nan);
// the first character that does not fit ends it. No number gives 0. Used to
// compare amounts, never to compute charges.
double parseAmount(const std::string& text);

// A decimal amount: units / 10^scale.
struct Decimal {
    std::int64_t units = 0;
    int scale = 0;
};

// The leading decimal number of a text, exactly ("19.99" is 1999 at scale 2).
// A number written otherwise (an exponent, hexadecimal, more digits than fit)
// is taken from parseAmount to a millionth. No number gives 0.
Decimal parseDecimal(const std::string& text);

// A price as the store writes one: digits, at most one ".", and digits
// ("19.99", "5", "7.5"). Anything else ("MMMMMM", "12abc", "-1", "") cannot be
// charged.
bool isMoneyText(const std::string& text);

// An account's tax rate as the store writes one: "0", or "0." and one to six
// digits ("0.0825"): a rate of at least 0 and below 1, in a form that the
// tax of every item and the purchase request carry exactly. Anything else
// ("-0.5", "1", a rate of 20 digits, text, nothing) is no rate, and nothing
// may be charged with it.
bool isTaxRate(const std::string& text);

// The amount of a text in whole cents, half a cent rounded up.
std::int64_t amountCents(const std::string& text);

// Cents as text with exactly two decimals ("30.00", "7.50", "-4.50").
std::string formatCents(std::int64_t cents);

// Fixed-point text with exactly two decimals of a number already rounded;
// "." as decimal point whatever the locale.
std::string formatMoney(double x);

// The tax of one item: price x tax rate, in cents, half up; an empty tax rate
// reads as 0.
std::string itemTax(const std::string& price, const std::string& taxRate);

// price x (100 - percent) / 100 in cents, half up: a bundle member's price and
// a bundle offer's price.
std::string discountedPrice(const std::string& price, const Decimal& percent);

}  // namespace orvane
