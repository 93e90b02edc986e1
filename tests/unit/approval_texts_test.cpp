// What an approved purchase shows, whatever order number the store sent.
#include <gtest/gtest.h>

#include <string>

#include "commerce/approval_texts.h"

using namespace orvane;

TEST(ApprovalTexts, AnApprovalIsAlwaysConfirmedWithItsOrderNumberWithinBounds) {
    const std::string receipt =
        ".\n\nA receipt has been emailed to you. This order has also been saved in your Orvane account.\n\nWe thank "
        "you for your purchase!";
    const std::string approved = "Your purchase has been approved! Your order number is ";
    // Each case pairs the stored order number with what the texts show of it. A NUL becomes a
    // space. 300 characters keep 97 plus "..." (100 in all). A line break ends the number, with
    // "..." after the part before it.
    struct Case {
        const char* what;
        std::string orderNumber, shown;
    } cases[] = {
        {"an order number", "A10023", "A10023"},
        {"a NUL inside", std::string("A1\0XYZ", 6), "A1 XYZ"},
        {"300 characters", std::string(300, '7'), std::string(97, '7') + "..."},
        {"1 MB of lines", "A1\r\n" + std::string(1000000, 'x'), "A1..."},
        {"none", "", ""},
    };
    for (const Case& c : cases) {
        const ApprovalTexts texts = approvalTexts(c.orderNumber);
        // The status line stops at the number; only the message adds the receipt text after it.
        EXPECT_EQ(texts.statusLine, approved + c.shown) << c.what;
        EXPECT_EQ(texts.message, approved + c.shown + receipt) << c.what;
    }
}
