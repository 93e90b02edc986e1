// How long each kind of store exchange may take: the one place that holds
// the figures (deadlines.cpp says why each is what it is).
#pragma once

#include "platform/exchange.h"

namespace orvane {

enum class ExchangeKind : int {
    Text,       // a short store reply: coupon, account, terms, file id, PayPal session, notification
    Picture,    // a product picture or the vendor logo
    Catalogue,  // the catalogue
    Purchases,  // the account's purchases (the login check)
    Purchase,   // a purchase: by card, or completing a PayPal session
};

ExchangeLimits limitsFor(ExchangeKind kind);

}  // namespace orvane
