// What the customer is shown of a purchase that the store approved.
#pragma once

#include <string>

namespace orvane {

struct ApprovalTexts {
    std::string statusLine;  // the checkout dialog's status line
    std::string message;     // the confirmation box ("Information")
};

// The status line "Your purchase has been approved! Your order number is N"
// and the confirmation: that line, ".", the receipt line and the thanks. The
// order number is the store's text after "approved|", shown within bounds
// (one drawable line, cut with "..."), so that a purchase is always
// confirmed, whatever the store sent as its number.
ApprovalTexts approvalTexts(const std::string& orderNumber);

}  // namespace orvane
