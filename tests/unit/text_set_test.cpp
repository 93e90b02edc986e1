#include "base/text_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace std::string_view_literals;

// Texts are equal only byte for byte; each is kept once, where it first came.
TEST(TextSet, KeepsEachTextOnceInTheOrderFirstAdded) {
    const std::vector<std::string_view> added{"Games", "", "games", "Games", "a\0b"sv, "a", "", "a\0c"sv, "Games "};
    TextSet set;
    std::vector<bool> inserted;
    for (std::string_view text : added) inserted.push_back(set.insert(text));
    EXPECT_EQ(inserted, (std::vector<bool>{true, true, true, false, true, true, false, true, true}));
    EXPECT_EQ(set.views(), (std::vector<std::string_view>{"Games", "", "games", "a\0b"sv, "a", "a\0c"sv, "Games "}));
    EXPECT_EQ(set.add("games"), 2u);
    EXPECT_EQ(set.add("new"), 7u);
    EXPECT_TRUE(set.contains("a\0c"sv));
    EXPECT_FALSE(set.contains("a\0"sv));
    EXPECT_FALSE(set.contains("Game"));
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains("Games"));
    EXPECT_TRUE(set.insert("Games"));
}

// Through every growth of its table, each of many texts is found at its place.
TEST(TextSet, FindsEveryOneOfManyTexts) {
    TextSet set;
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(set.insert("Category " + std::to_string(i)));
    ASSERT_EQ(set.size(), 20000u);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = "Category " + std::to_string(i);
        ASSERT_EQ(set[static_cast<std::size_t>(i)], text);
        ASSERT_EQ(set.add(text), static_cast<std::size_t>(i));
    }
    EXPECT_EQ(set.size(), 20000u);
    EXPECT_FALSE(set.contains("Category 20000"));
    // Room given back, every text is still where it was, and more can come.
    set.shrinkToFit();
    EXPECT_EQ(set[19999], "Category 19999");
    EXPECT_EQ(set.add("Category 7"), 7u);
    EXPECT_TRUE(set.insert("Category 20000"));
    EXPECT_EQ(set[20000], "Category 20000");
}

}  // namespace
}  // namespace orvane::test
