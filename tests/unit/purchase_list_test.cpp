#include "account/purchase_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

std::vector<std::string> records(const PurchaseList& list) {
    std::vector<std::string> all;
    for (std::string_view record : list) all.emplace_back(record);
    return all;
}

std::vector<std::uint32_t> positions(std::span<const std::uint32_t> found) {
    return std::vector<std::uint32_t>(found.begin(), found.end());
}

// Every row after the header, without the store's line break before it; a
// row too short to name a file is no purchase.
TEST(PurchaseList, TakesEveryRowAfterTheHeaderWithoutItsFirstCharacter) {
    const struct {
        const char* reply;
        std::vector<std::string> records;
    } cases[] = {
        {"success*Dana*x*0*1", {}},
        {"success*Dana*x*0*1|\na*b*c|\nd*e*f*g", {"a*b*c", "d*e*f*g"}},
        {"success*Dana*x*0*1|X|Xonly*two||\na*b*c|", {"a*b*c"}},
        {"success*Dana*x*0*1|Xa**|X**", {"a**", "**"}},
        {"|\nfirst*b*c", {"first*b*c"}},
    };
    for (const auto& c : cases) {
        const PurchaseList list = PurchaseList::fromReply(c.reply);
        EXPECT_EQ(records(list), c.records) << c.reply;
        EXPECT_EQ(list.size(), c.records.size()) << c.reply;
    }
}

// Held once: the reply and eight bytes a record, even when the reply was read
// into a buffer twice its size.
TEST(PurchaseList, HoldsTheReplyOnceWithoutUnusedRoom) {
    std::string reply = "success*Dana*x*0*1";
    for (int i = 0; i < 10000; ++i) reply += "|\ngen" + std::to_string(i) + "*Generated Product*gen.zip*1.0*1048576";
    const std::size_t size = reply.size();
    reply.reserve(size * 2);
    const PurchaseList list = PurchaseList::fromReply(std::move(reply));
    ASSERT_EQ(list.size(), 10000u);
    EXPECT_EQ(list[9999], "gen9999*Generated Product*gen.zip*1.0*1048576");
    EXPECT_LE(list.bytesHeld(), size + size / 16 + 8 * 10000);
    list.recordsOf("gen5000");  // the index: four bytes more a record
    EXPECT_LE(list.bytesHeld(), size + size / 16 + 12 * 10000);
}

// Product ids match without regard to the letters A-Z's case, and a
// product's records come in reply order.
TEST(PurchaseList, FindsTheRecordsOfAProductWithoutRegardToLetterCase) {
    PurchaseList list{"Beta*1*x", "alpha*2*x", "BETA*3*x", "be*4*x", "beta*5*x", "*6*x", "Caf\xe9*7*x"};
    const struct {
        const char* id;
        std::vector<std::uint32_t> found;
    } cases[] = {
        {"beta", {0, 2, 4}}, {"BeTa", {0, 2, 4}}, {"ALPHA", {1}}, {"be", {3}}, {"bet", {}},
        {"", {5}},           {"caf\xe9", {6}},    {"CAF\xc9", {}},  // letters beyond A-Z are not folded
        {"zzz", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(positions(list.recordsOf(c.id)), c.found) << c.id;

    // A record added after a question is found as well.
    list.push_back("ALPHA*8*x");
    EXPECT_EQ(positions(list.recordsOf("alpha")), (std::vector<std::uint32_t>{1, 7}));
    list.clear();
    EXPECT_TRUE(list.recordsOf("alpha").empty());
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace orvane::test
