// Store exchanges over WinINet, each on a worker thread of its own, waited
// for with the window's messages pumped (win32/message_pump.h).
#pragma once

#include "platform/platform.h"

namespace orvane {

class WinInetTransport : public Transport {
public:
    std::unique_ptr<PendingExchange> start(ExchangeRequest request, Window notify, int message) override;
    ExchangeResult finish(PendingExchange& pending) override;
    bool waiting() const override;
};

// No exchange's worker is running any more (one given up on may still run
// until its server lets go of it).
bool exchangeThreadsFinished();

}  // namespace orvane
