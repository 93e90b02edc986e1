#include "base/shared_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

// Every copy holds the one text; it lives while any holds it (the sanitizers
// see a text freed too early or never).
TEST(SharedText, LivesAsLongAsItsLastHolder) {
    SharedText none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.holders(), 0u);

    std::vector<SharedText> holders;
    {
        SharedText text(std::string(1000, 'r'));
        holders.assign(3, text);
        EXPECT_EQ(text.holders(), 4u);
        EXPECT_EQ(&*holders[0], &*text) << "copies share the text";
    }
    EXPECT_EQ(holders[2].holders(), 3u);
    SharedText moved = std::move(holders[0]);
    EXPECT_FALSE(holders[0]);
    EXPECT_EQ(moved.holders(), 3u);
    holders[1] = holders[1];  // assigned to itself: still held
    holders[2] = SharedText("other");
    EXPECT_EQ(moved.holders(), 2u);
    holders.clear();
    EXPECT_EQ(moved.holders(), 1u);
    EXPECT_EQ(*moved, std::string(1000, 'r'));
    EXPECT_EQ(moved->size(), 1000u);
}

}  // namespace
}  // namespace orvane::test
