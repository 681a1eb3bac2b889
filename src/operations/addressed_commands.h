// Read, write and reset one module, addressed by its MAC.
#pragma once

#include <functional>
#include <optional>

#include "exchange_start.h"

namespace nw {

// A module's configuration as read: decoded, and the block's exact bytes, so that a later write
// can keep every field it does not change byte for byte.
struct ModuleConfig {
  ModuleParams params;
  ParamsBlock block{};
  bool operator==(const ModuleConfig&) const = default;
};

// What a read answer said: nothing yet, a configuration, or an answer that carries none.
struct ReadAnswer {
  std::optional<ModuleConfig> config;
  bool failed = false;
};

// The reply handlers: request, the received datagram, and what the answer said.
int OnReadReply(const ModulePacket& request, const ReceivedDatagram& reply, ReadAnswer& answer);
// `echoed`: the module sent back the very block it was sent.
int OnWriteReply(const ModulePacket& request, const ModulePacket& reply, bool& echoed);
int OnResetReply(const ModulePacket& request, const ModulePacket& reply);

// Results, delivered once on the UI thread when the exchange is over.
// `silence`: the receive timeouts ended the exchange (nobody answered; for a reset, nobody
// confirmed it).
struct ReadResult {
  Outcome outcome;  // kCompleted with `config`, kFailed (an answer without a whole block), ...
  MacAddress mac{};
  std::optional<ModuleConfig> config;
  bool silence = false;
};
struct WriteResult {
  Outcome outcome;  // kCompleted (the echo matched), kFailed (it differed), kNoAnswer, ...
  bool silence = false;
};
struct ResetResult {
  Outcome outcome;         // kCompleted also when nobody answered: a resetting module may not
  bool confirmed = false;  // the module answered the reset
  bool silence = false;
};

// kStarted, or why the exchange did not start; `done` runs only after kStarted.
Outcome StartRead(ExchangeContext& context, const MacAddress& mac,
                  std::function<void(const ReadResult&)> done);
Outcome StartWrite(ExchangeContext& context, const MacAddress& mac, const ParamsBlock& block,
                   std::function<void(const WriteResult&)> done);
Outcome StartReset(ExchangeContext& context, const MacAddress& mac,
                   std::function<void(const ResetResult&)> done);

}  // namespace nw
