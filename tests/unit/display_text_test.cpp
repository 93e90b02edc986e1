// The display rule of store texts, as a table: what is drawable stays, what
// is beyond the bounds is cut at a line end, a blank or where it must.
#include <gtest/gtest.h>

#include <string>

#include "base/display_text.h"

using namespace orvane;

namespace {

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

std::string numberedLines(int count, const std::string& lineBreak) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += "line " + std::to_string(i) + lineBreak;
    return out;
}

}  // namespace

TEST(DisplayText, KeepsWhatFitsAndCutsTheRest) {
    const std::string words = repeat("word ", 200);  // 1,000 characters
    // Ten lines of 59 characters and CR LF: the seventh line would pass 397.
    const std::string longLines = repeat(std::string(59, 'x') + "\r\n", 10);
    struct Case {
        const char* name;
        std::string text;
        DisplayBounds bounds;
        std::string shown;
    } cases[] = {
        {"short", "We found no such coupon.", kStoreMessage, "We found no such coupon."},
        {"empty", "", kStoreMessage, ""},
        {"exactly the bound", std::string(400, 'a'), kStoreMessage, std::string(400, 'a')},
        {"NUL", std::string("We found\0no such coupon.", 24), kStoreMessage, "We found no such coupon."},
        {"control bytes", std::string("a\x01" "b\x1f" "c\x7f" "d\te\r\nf\ng\rh", 16), kStoreMessage,
         "a b c d\te\r\nf\ng\rh"},
        {"bytes of the code page stay", "Caf\xE9 \x80 \xFF", kStoreMessage, "Caf\xE9 \x80 \xFF"},
        // One word longer than the bound: cut where it must.
        {"one long word", std::string(401, 'a'), kStoreMessage, std::string(397, 'a') + "..."},
        {"Error and 100 KB", "Error: " + std::string(100000, 'x'), kStoreMessage,
         "Error: " + std::string(390, 'x') + "..."},
        // Words: the last whole word that fits, the blank dropped.
        {"words", words, kStoreMessage, repeat("word ", 78) + "word..."},
        // Lines: the whole lines that fit.
        {"long lines", longLines, kStoreMessage, repeat(std::string(59, 'x') + "\r\n", 5) + std::string(59, 'x') + "..."},
        {"more lines than the bound", numberedLines(20, "\r\n"), kStoreMessage,
         numberedLines(11, "\r\n") + "line 12..."},
        {"lone LF and CR count as lines", numberedLines(13, "\n"), kStoreMessage, numberedLines(11, "\n") + "line 12..."},
        {"twelve lines stay", numberedLines(12, "\r\n"), kStoreMessage, numberedLines(12, "\r\n")},
        // A value in a sentence of ours: one line.
        {"value", "A10100", kStoreValue, "A10100"},
        {"value with NUL", std::string("A1\0XYZ", 6), kStoreValue, "A1 XYZ"},
        {"value of two lines", "A1\r\nB2", kStoreValue, "A1..."},
        {"value of 300 characters", std::string(300, '7'), kStoreValue, std::string(97, '7') + "..."},
        {"value beginning with a line break", "\r\nA1", kStoreValue, "..."},
        // A scrolling field: drawable, never cut.
        {"scrolling", std::string("one\0two", 7) + std::string(100000, 'z'), kScrollingText,
         "one two" + std::string(100000, 'z')},
        {"bounds of the caller", std::string(200, 'e'), DisplayBounds{149, 1}, std::string(146, 'e') + "..."},
    };
    for (const Case& c : cases) {
        const std::string shown = displayText(c.text, c.bounds);
        EXPECT_EQ(shown, c.shown) << c.name;
        if (c.bounds.chars != kUnbounded) EXPECT_LE(shown.size(), c.bounds.chars) << c.name;
    }
}

TEST(DisplayText, ALineCutEarlierThanHalfTheRoomGivesWayToABlank) {
    // A line break early in the text would keep one short line only: the cut
    // goes to the last blank instead.
    const std::string text = "Error:\r\n" + repeat("abc ", 150);
    const std::string shown = displayText(text);
    EXPECT_EQ(shown, "Error:\r\n" + repeat("abc ", 96) + "abc...");
    EXPECT_LE(shown.size(), 400u);
}
