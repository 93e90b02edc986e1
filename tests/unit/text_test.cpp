/*
 * Checks the text helpers of the base library: splitting on a delimiter, form encoding, integers
 * as text, the raw-value encoder and ampersand doubling for captions. The raw-value encoder is
 * also checked against a small local form decoder, which must give every byte value back.
 * SecretBody is checked to build exactly the bytes the text helpers give.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "base/secret_body.h"
#include "base/text.h"

using namespace orvane;

// For n delimiters splitFields gives n+1 fields, so "" yields one empty field, "|" yields two, and
// "a||b" yields "a", "" and "b".
TEST(SplitFields, CutsAtEveryDelimiterKeepingEmptyFields) {
    struct Case {
        std::string text;
        char delimiter;
        std::vector<std::string> fields;
    } cases[] = {
        {"", '|', {""}},
        {"x", '|', {"x"}},
        {"a|b", '|', {"a", "b"}},
        {"|a", '|', {"", "a"}},
        {"a|", '|', {"a", ""}},
        {"a||b", '|', {"a", "", "b"}},
        {"|", '|', {"", ""}},
        {std::string("r0\x02r1\x02", 6), '\x02', {"r0", "r1", ""}},
    };
    // Streaming the input text makes a failure name the case that broke.
    for (const Case& c : cases) EXPECT_EQ(splitFields(c.text, c.delimiter), c.fields) << c.text;
}

// The overload taking a list appends after what it already holds, so a caller can gather fields
// from several texts into one list.
TEST(SplitFields, AppendsToTheListWithoutClearingIt) {
    std::vector<std::string> list{"kept"};
    splitFields("a*b", '*', list);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "a", "b"}));
}

// A space becomes "+", other bytes become lowercase "%xx", and letters, digits and -_.!~*'() pass
// through. "+" itself goes out as "%2b", so it cannot read back as a space.
TEST(FormEncode, KeepsUnreservedEncodesTheRest) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a b&c", "a+b%26c"},
        {"\xE9", "%e9"},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {"Tollan Studios", "Tollan+Studios"},
        {"a=b/c?d+e%", "a%3db%2fc%3fd%2be%25"},
        {std::string("\x00\x7f", 2), "%00%7f"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(formEncode(c.in), c.out) << c.in;
}

TEST(IntegerText, SignedAndUnsigned) {
    EXPECT_EQ(int64ToText(-1), "-1");
    EXPECT_EQ(int64ToText(0), "0");
    // INT64_MIN has no positive counterpart in int64, so this case checks that the minus sign and
    // digits come out whole.
    EXPECT_EQ(int64ToText(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(uint64ToText(UINT64_MAX), "18446744073709551615");
}

namespace {
// A form parser's decoding of one value ("+" a space, "%xx" a byte).
std::string formDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // Two hex digits become one byte, for example "%2b" gives 43, a "+". The i += 2 then
            // skips those digits. A "%" without two hex digits after it falls to the plain branch
            // and is kept as it is.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
}  // namespace

// The cases show "+", "&", "%", "=" and control bytes such as tab, CR and LF escaped. A space, a
// high byte and marks such as "*" stay, because a form parser leaves them alone.
TEST(RawValue, EncodesOnlyWhatAFormParserWouldChange) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"demo@orvane.test", "demo@orvane.test"},
        {"demopass1", "demopass1"},
        {"dana+store@example.com", "dana%2bstore@example.com"},
        {"p&ss%word=1", "p%26ss%25word%3d1"},
        {"tab\there\r\n", "tab%09here%0d%0a"},
        {"caf\xe9 x*~!", "caf\xe9 x*~!"},  // other bytes, a blank included, go out as they are
    };
    for (const Case& c : cases) EXPECT_EQ(rawValue(c.in), c.out) << c.in;
    // Whatever the bytes, the parser gives the value back.
    std::string every;
    // Every byte value, 0 to 255. The round trip fails if rawValue leaves any byte the decoder
    // would change, for example a bare "+" would come back as a space.
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(formDecode(rawValue(every)), every);
}

TEST(LiteralCaption, DoublesEveryAmpersand) {
    EXPECT_EQ(literalCaption("Add Sword & Sorcery to your cart for 10% savings!"),
              "Add Sword && Sorcery to your cart for 10% savings!");
    // Each ampersand is doubled, pairs included, so "&&x&" becomes "&&&&x&&".
    EXPECT_EQ(literalCaption("&&x&"), "&&&&x&&");
    EXPECT_EQ(literalCaption("plain"), "plain");
}

TEST(SecretBody, BuildsTheSameBytesAsTheTextHelpersWhateverItsFirstSize) {
    // The first sizes 0, 8 and 512 are smaller than, far below and larger than the built text, and
    // the bytes must not depend on them.
    for (std::size_t expected : {0u, 8u, 512u}) {
        SecretBody body(expected);
        body.add("action=getpurchases&email=").raw("dana+store@orvane.test").add("&password=").raw("p&ss%word1=\x01");
        EXPECT_EQ(body.text(), "action=getpurchases&email=" + rawValue("dana+store@orvane.test") + "&password=" +
                                   rawValue("p&ss%word1=\x01"))
            << expected;
        const std::string taken = body.take();
        // The first 26 characters are "action=getpurchases&email=". After take() the body holds
        // nothing, so text() is empty.
        EXPECT_EQ(taken.substr(0, 26), "action=getpurchases&email=");
        EXPECT_TRUE(body.text().empty());
    }
}
