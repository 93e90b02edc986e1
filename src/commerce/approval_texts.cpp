/*
 * Builds the approval status line and confirmation message, with the store's order number shown
 * through displayText.
 */
#include "commerce/approval_texts.h"

#include "base/display_text.h"

namespace orvane {

ApprovalTexts approvalTexts(const std::string& orderNumber) {
    ApprovalTexts texts;
    // displayText bounds the store's order number for display before it is joined into both texts.
    texts.statusLine = "Your purchase has been approved! Your order number is " + displayText(orderNumber, kStoreValue);
    texts.message = texts.statusLine +
                    ".\n\nA receipt has been emailed to you. This order has also been saved in your Orvane "
                    "account.\n\nWe thank you for your purchase!";
    return texts;
}

}  // namespace orvane
