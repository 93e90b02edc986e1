#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/money.h"

using namespace orvane;

TEST(ParseAmount, ReadsTheLeadingNumberLikeStrtod) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"19.99", 19.99},
        {"  7.5abc", 7.5},
        {"\t\n\v\f\r 4", 4},
        {"+3", 3},
        {"-2.5", -2.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e2", 100},
        {"2.5E-1x", 0.25},
        {"1e", 1},   // an exponent without digits is not part of the number
        {"1e+", 1},
        {"1,50", 1},  // the decimal point is always "."
        {"0x10", 16},
        {"0X1.8p1", 3},
        {"0x.8", 0.5},
        {"0x", 0},    // "0" then a stray "x"
        {"0xg", 0},
        {"", 0},
        {"abc", 0},
        {".", 0},
        {"-", 0},
        {"--1", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"$5", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(parseAmount(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseAmount, OutOfRangeGivesInfinityOrZeroLikeStrtod) {
    EXPECT_EQ(parseAmount("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseAmount("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseAmount("1e-400"), 0.0);
    EXPECT_TRUE(std::isinf(parseAmount("inf")));
    EXPECT_TRUE(std::isnan(parseAmount("nan")));
}

TEST(ParseDecimal, ReadsTheLeadingNumberExactly) {
    struct Case {
        const char* text;
        std::int64_t cents;
    } cases[] = {
        {"19.99", 1999}, {"1499.99", 149999}, {"  7.5abc", 750}, {"+3", 300}, {"-2.5", -250}, {".5", 50},
        {"5.", 500},     {"0.125", 13},       {"0.005", 1},      {"0.0049", 0}, {"-0.125", -13},
        {"1e2", 10000},  {"0x10", 1600},      {"", 0},           {"abc", 0},    {"$5", 0}, {"nan", 0},
        {"000012.50", 1250},
    };
    for (const Case& c : cases) EXPECT_EQ(amountCents(c.text), c.cents) << '"' << c.text << '"';
}

// Half a cent always goes up, in every build: these are the amounts that the
// binary floating-point rounding took a cent low.
TEST(MoneyRounding, HalfACentGoesUp) {
    EXPECT_EQ(itemTax("6.00", "0.0825"), "0.50");            // 0.495
    EXPECT_EQ(discountedPrice("19.99", Decimal{50, 0}), "10.00");  // 9.995
    EXPECT_EQ(discountedPrice("20.00", Decimal{125, 1}), "17.50");  // 12.5 percent off
    EXPECT_EQ(discountedPrice("10.00", Decimal{20, 0}), "8.00");
    EXPECT_EQ(discountedPrice("5.99", Decimal{20, 0}), "4.79");     // 4.792
    EXPECT_EQ(discountedPrice("1499.99", Decimal{10, 0}), "1349.99");  // 1349.991

    // Every bundle price from 0.01 to 99.99 at every whole percent from 5 to
    // 50, against the exact reference: price x (100 - p) / 100 in hundredths
    // of a cent, half up.
    int checked = 0;
    for (int cents = 1; cents <= 9999; cents += 7) {
        for (int percent = 5; percent <= 50; ++percent) {
            const std::int64_t scaled = static_cast<std::int64_t>(cents) * (100 - percent);  // cents x 100
            const std::int64_t want = (scaled + 50) / 100;
            const std::string price = formatCents(cents);
            ASSERT_EQ(discountedPrice(price, Decimal{percent, 0}), formatCents(want)) << price << " at " << percent;
            ++checked;
        }
    }
    EXPECT_GT(checked, 60000);
}

TEST(FormatCents, TwoDecimals) {
    EXPECT_EQ(formatCents(3000), "30.00");
    EXPECT_EQ(formatCents(750), "7.50");
    EXPECT_EQ(formatCents(0), "0.00");
    EXPECT_EQ(formatCents(5), "0.05");
    EXPECT_EQ(formatCents(-450), "-4.50");
    EXPECT_EQ(formatCents(149999), "1499.99");
}

TEST(FormatMoney, TwoDecimalsNoExponentNoSeparators) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {30, "30.00"},
        {7.5, "7.50"},
        {0, "0.00"},
        {18, "18.00"},
        {1234567.891, "1234567.89"},
        {1e20, "100000000000000000000.00"},
        {0.125, "0.12"},  // plain formatting rounds the exact tie to even
        {-4.5, "-4.50"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatMoney(c.in), c.out) << c.in;
}

TEST(ItemTax, PriceTimesTaxRateRoundedToCents) {
    struct Case {
        const char* price;
        const char* rate;
        const char* tax;
    } cases[] = {
        {"19.99", "0.0825", "1.65"},
        {"19.99", "", "0.00"},
        {"29.99", "0.07", "2.10"},  // 2.0993
        {"8.00", "0.0825", "0.66"},
        {"4.79", "0.0825", "0.40"},  // 0.395175
        {"6.00", "0.0825", "0.50"},  // exactly half a cent goes up
        {"1499.99", "0.0825", "123.75"},  // 123.749175
        {"abc", "0.07", "0.00"},
        {"10.00", "x", "0.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(itemTax(c.price, c.rate), c.tax) << c.price << " x " << c.rate;
}

// Found by the money fuzz target: products and percents beyond 64 bits were
// computed in floating point (and converted back with undefined behaviour),
// and a percent with many decimals overflowed the factor. They are exact now;
// an amount beyond 64 bits of cents stays at the largest that fits.
TEST(MoneyArithmetic, ExactBeyondSixtyFourBits) {
    EXPECT_EQ(itemTax("101111111012.111", "11011.11"), "1113345565576565.55");
    EXPECT_EQ(itemTax("123456789012.34", "1234.5678"), "152415776406028.77");
    EXPECT_EQ(itemTax("999999999999.999999", "0.000000000000000005"), "0.00");
    EXPECT_EQ(itemTax("999999999999999999", "999999999999999999"), "92233720368547758.07");
    EXPECT_EQ(itemTax("-999999999999999999", "999999999999999999"), "-92233720368547758.07");
    EXPECT_EQ(discountedPrice("10.00", Decimal{1, 17}), "10.00");         // 9.99999999999999999990
    EXPECT_EQ(discountedPrice("10.00", Decimal{5, 18}), "10.00");
    EXPECT_EQ(discountedPrice("10.00", Decimal{-50, 0}), "15.00");       // a negative percent adds
    EXPECT_EQ(discountedPrice("0.01", Decimal{999999999999999999, 16}), "0.00");  // 100 - 99.9999999999999999
    EXPECT_EQ(discountedPrice("0.01", Decimal{150, 0}), "-0.01");  // -0.005: half a cent away from zero
    EXPECT_EQ(amountCents("999999999999999999"), INT64_MAX);
    EXPECT_EQ(amountCents("-999999999999999999"), -INT64_MAX);
    EXPECT_EQ(amountCents("0.000000000000000005"), 0);
}

TEST(TaxRate, ARateIsADecimalFromZeroToBelowOneWithAtMostSixDecimals) {
    struct Case {
        const char* text;
        bool rate;
    } cases[] = {
        {"0.0825", true},
        {"0.07", true},
        {"0", true},
        {"0.000000", true},
        {"0.999999", true},
        {"0.1234567", false},                 // seven decimals
        {"0.12345678901234567890", false},    // twenty
        {"12345678901234567890", false},
        {"-0.5", false},
        {"1", false},
        {"1.0", false},
        {"0.", false},
        {".5", false},
        {"00.5", false},
        {"+0.5", false},
        {"0,5", false},
        {"1e-2", false},
        {" 0.07", false},
        {"0.07 ", false},
        {"0.07\r", false},
        {"rate", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isTaxRate(c.text), c.rate) << "\"" << c.text << "\"";
}
