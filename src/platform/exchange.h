// One HTTP exchange with the store server as the Transport port runs it: what
// goes out, the time it may take, and how it ended.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// How long an exchange may take. The figures of each kind of exchange are
// chosen in one place (net/deadlines.cpp).
struct ExchangeLimits {
    std::uint32_t connectMs = 15000;  // from the start to a connection that can carry the request (TLS included)
    std::uint32_t silenceMs = 15000;  // the longest wait for the first or the next bytes of the reply
    std::uint32_t overallMs = 30000;  // the whole exchange, from its start
    // A reply that keeps arriving earns more time: the overall limit grows by
    // this many milliseconds for every 64 KiB received (a large catalogue on a
    // slow link), so that only a reply slower than that rate is cut.
    std::uint32_t msPer64KiB = 0;
};

struct ExchangeRequest {
    // TLS + POST on the store's secure port; otherwise plain HTTP on its plain
    // port. Every request is sent at most once: many change something at the
    // store (a purchase, an account, a PayPal session, a mail), and no layer
    // may send one a second time, whatever the connection does.
    bool secure = true;
    std::string url;
    std::string body;  // held by the exchange alone, and wiped as soon as it is sent or given up on
    ExchangeLimits limits;
};

enum class ExchangeOutcome : int {
    Answered,  // a status line and the whole reply
    NotSent,   // the request never left: no connection, a refused certificate, no handle; the store has nothing
    NoAnswer,  // the connection closed or broke before a status line came back
    Deadline,  // a time limit passed (connecting, silence, or the whole exchange)
    CutShort,  // the reply broke off before its end
    Quit,      // the customer ended the program while the exchange ran
};

struct ExchangeResult {
    ExchangeOutcome outcome = ExchangeOutcome::NotSent;
    // Bytes of the request may have reached the store: a request that
    // changes something may then have been carried out, whatever came back.
    bool sent = false;
    int status = 0;     // the HTTP status when a status line came
    std::string reply;  // the whole reply when answered; empty otherwise
    std::uint64_t replyBytes = 0;  // what arrived, also of a reply that was cut or given up on
    std::uint32_t ms = 0;          // from the start to the end of the exchange

    bool answered() const { return outcome == ExchangeOutcome::Answered; }
};

}  // namespace orvane
