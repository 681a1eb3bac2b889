// The common start of every exchange an operation runs, and the common reading of its end.
#pragma once

#include <cstdint>
#include <memory>

#include "outcome.h"
#include "protocol/exchange.h"

namespace nw {

// Stores both communication ports (their low 16 bits). False when either is zero.
bool StoreCommPorts(ExchangeContext& context, std::uint32_t devicePort, std::uint32_t localPort);

// Opens the socket, takes the request and starts the worker: kStarted, or why not (busy, socket,
// bind or thread error). On failure nothing runs and the client is never called.
Outcome BeginExchange(ExchangeContext& context, const ModulePacket& request,
                      std::unique_ptr<ExchangeClient> client);

// The outcome of an exchange that ended other than by the awaited answer.
Outcome OutcomeOfEnd(const ExchangeResult& result);

}  // namespace nw
