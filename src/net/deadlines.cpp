#include "net/deadlines.h"

namespace orvane {

namespace {

// Connecting (TCP and the TLS handshake) and each wait for the next bytes of
// a reply: 15 seconds is three times what a store far away needs for its
// handshake and its slowest script (the catalogue) to start answering, and
// short enough that a customer gets a message instead of a dead screen.
constexpr std::uint32_t kConnectMs = 15000;
constexpr std::uint32_t kSilenceMs = 15000;

// A short reply (a few hundred bytes to a few kilobytes, a picture of some
// hundred kilobytes) that has not ended 30 seconds after the request left is
// not coming at a pace worth waiting for: a store that trickles it is cut.
constexpr std::uint32_t kShortOverallMs = 30000;

// The catalogue and the purchases list grow with the store and the account
// (8.9 MB for 50,000 products, 1.1 MB for 10,000 purchases, a thirteenth of
// that compressed). They get a minute, and every 64 KiB that arrives earns
// four seconds more: a link that still moves 16 KiB a second (128 kbit/s,
// a poor mobile connection) always finishes, while a store that trickles a
// few bytes now and then is cut after about a minute.
constexpr std::uint32_t kListOverallMs = 60000;
constexpr std::uint32_t kListMsPer64KiB = 4000;

// A purchase waits as long as the store works on it: card processors answer
// in 20 to 60 seconds at their slowest, and the store holds the connection
// silent meanwhile, so there is no bound on silence but the whole. Three
// minutes is three times the slowest processor seen; a store that has not
// answered by then is asked what became of the purchase instead.
constexpr std::uint32_t kPurchaseOverallMs = 180000;

}  // namespace

ExchangeLimits limitsFor(ExchangeKind kind) {
    ExchangeLimits limits;
    limits.connectMs = kConnectMs;
    limits.silenceMs = kSilenceMs;
    limits.overallMs = kShortOverallMs;
    switch (kind) {
    case ExchangeKind::Text:
    case ExchangeKind::Picture:
        break;
    case ExchangeKind::Catalogue:
    case ExchangeKind::Purchases:
        limits.overallMs = kListOverallMs;
        limits.msPer64KiB = kListMsPer64KiB;
        break;
    case ExchangeKind::Purchase:
        limits.silenceMs = kPurchaseOverallMs;
        limits.overallMs = kPurchaseOverallMs;
        break;
    }
    return limits;
}

}  // namespace orvane
