/*
 * Starts an operation's exchange and reads how it ended: BeginExchange checks the context is free,
 * opens the socket, stores the request and hands the client to the worker, while OutcomeOfEnd
 * turns the worker's ExchangeResult into an Outcome.
 */
#include "exchange_start.h"

namespace nw {

bool StoreCommPorts(ExchangeContext& c, std::uint32_t devicePort, std::uint32_t localPort) {
  // Only the low 16 bits are kept: 65536 stores 0 and so returns false, and 65537 stores 1.
  c.devicePort = static_cast<std::uint16_t>(devicePort & 0xFFFF);
  c.localPort = static_cast<std::uint16_t>(localPort & 0xFFFF);
  return c.devicePort != 0 && c.localPort != 0;
}

Outcome BeginExchange(ExchangeContext& c, const ModulePacket& request,
                      std::unique_ptr<ExchangeClient> client) {
  // Checked before the socket is opened, so a busy context is left untouched.
  if (c.busy()) return {OutcomeCode::kBusy};
  if (const std::optional<SocketFailure> failure = OpenExchangeSocket(c)) {
    const bool bind = failure->step == SocketFailure::Step::kBind;
    return {bind ? OutcomeCode::kBindError : OutcomeCode::kSocketError, failure->error};
  }
  c.request = request;
  if (const int error = StartExchange(c, std::move(client)); error != 0) {
    return {OutcomeCode::kThreadError, error};
  }
  return {OutcomeCode::kStarted};
}

Outcome OutcomeOfEnd(const ExchangeResult& r) {
  switch (r.end) {
    case ExchangeEnd::kAnswered:
      return {OutcomeCode::kCompleted};
    case ExchangeEnd::kAborted:
      return {OutcomeCode::kAborted};
    case ExchangeEnd::kSilence:
      return {OutcomeCode::kNoAnswer};
    case ExchangeEnd::kSendError:
      return {OutcomeCode::kSendError, r.error};
    case ExchangeEnd::kReceiveError:
      return {OutcomeCode::kReceiveError, r.error};
  }
  return {OutcomeCode::kAborted};
}

}  // namespace nw
