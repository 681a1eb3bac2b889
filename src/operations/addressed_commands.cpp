/*
 * Runs three one-module exchanges (read configuration, write configuration and reset) by building
 * a request, pairing it with a client object and passing both to BeginExchange. Each client sends
 * incoming replies to its free handler, OnReadReply, OnWriteReply or OnResetReply. The handler
 * returns REPLY_IGNORED, REPLY_DONE or REPLY_ABORT and leaves its findings in the client's fields.
 * TakeUpdates yields nothing, so the caller hears only once: Finish turns those findings, and the
 * way the exchange ended, into one result carried by a single task.
 */
#include "addressed_commands.h"

#include <algorithm>

namespace nw {
namespace {

// A reply counts only when its command is the request's with REPLY_BIT set and it carries the
// request's MAC; a CMD_GET_CONFIG request is answered by CMD_GET_CONFIG | REPLY_BIT.
bool IsAnswerTo(const ModulePacket& request, const ModulePacket& reply, Command command) {
  return reply.command() == (command | REPLY_BIT) && SameMac(request, reply);
}

// One addressed exchange: the handler's findings are kept on the worker and handed over whole,
// with the way the exchange ended, in the one last task.
template <typename Result>
class AddressedClient : public ExchangeClient {
 public:
  using Done = std::function<void(const Result&)>;
  AddressedClient(const MacAddress& mac, Done done) : mac_(mac), done_(std::move(done)) {}

  std::function<void()> TakeUpdates() override { return {}; }

  std::function<void()> Finish(const ExchangeResult& end) override {
    // The result is computed here, on the worker. It is captured by value along with a copy of the
    // callback, so the task does not touch the client when it runs.
    return [done = done_, result = Conclude(end)] {
      if (done) done(result);
    };
  }

 protected:
  virtual Result Conclude(const ExchangeResult& end) const = 0;
  const MacAddress mac_;

 private:
  Done done_;
};

class ReadClient : public AddressedClient<ReadResult> {
 public:
  using AddressedClient::AddressedClient;
  int HandleReply(const ModulePacket& request, const ReceivedDatagram& reply) override {
    return OnReadReply(request, reply, answer_);
  }

 private:
  ReadResult Conclude(const ExchangeResult& end) const override {
    // A cut-short answer outranks how the exchange ended: the result is kFailed with no
    // configuration.
    if (answer_.failed) return {{OutcomeCode::kFailed}, mac_, std::nullopt, false};
    return {OutcomeOfEnd(end), mac_, answer_.config, end.end == ExchangeEnd::kSilence};
  }
  ReadAnswer answer_;
};

class WriteClient : public AddressedClient<WriteResult> {
 public:
  using AddressedClient::AddressedClient;
  int HandleReply(const ModulePacket& request, const ReceivedDatagram& reply) override {
    const int result = OnWriteReply(request, reply.packet, echoed_);
    // Latches once any reply was taken as the answer, whether done or aborted, so Conclude can
    // tell an echo that differed from no reply at all.
    answered_ = answered_ || result != REPLY_IGNORED;
    return result;
  }

 private:
  WriteResult Conclude(const ExchangeResult& end) const override {
    if (answered_ && !echoed_) return {{OutcomeCode::kFailed}, false};
    return {OutcomeOfEnd(end), end.end == ExchangeEnd::kSilence};
  }
  bool echoed_ = false;
  bool answered_ = false;
};

class ResetClient : public AddressedClient<ResetResult> {
 public:
  using AddressedClient::AddressedClient;
  int HandleReply(const ModulePacket& request, const ReceivedDatagram& reply) override {
    return OnResetReply(request, reply.packet);
  }

 private:
  ResetResult Conclude(const ExchangeResult& end) const override {
    // Silence still completes a reset; confirmed and silence record which of the two happened.
    if (end.end == ExchangeEnd::kAnswered) return {{OutcomeCode::kCompleted}, true, false};
    if (end.end == ExchangeEnd::kSilence) return {{OutcomeCode::kCompleted}, false, true};
    return {OutcomeOfEnd(end), false, false};
  }
};

}  // namespace

int OnReadReply(const ModulePacket& request, const ReceivedDatagram& reply, ReadAnswer& answer) {
  if (!IsAnswerTo(request, reply.packet, CMD_GET_CONFIG)) return REPLY_IGNORED;
  // An answer cut short carries no configuration, whatever its length byte says.
  if (reply.packet.length() != kParamsSize || reply.size < offset::kBody + kParamsSize) {
    answer.failed = true;
    return REPLY_ABORT;
  }
  answer.config = ModuleConfig{DecodeModuleParams(reply.packet), ParamsBlockOf(reply.packet)};
  return REPLY_DONE;
}

int OnWriteReply(const ModulePacket& request, const ModulePacket& reply, bool& echoed) {
  if (!IsAnswerTo(request, reply, CMD_SET_CONFIG)) return REPLY_IGNORED;
  // Compares the reply's body with the request's, byte for byte, over the request's length from
  // offset::kBody; one differing byte aborts the exchange.
  const auto first = request.bytes.begin() + offset::kBody;
  echoed = std::equal(first, first + request.length(), reply.bytes.begin() + offset::kBody);
  return echoed ? REPLY_DONE : REPLY_ABORT;
}

int OnResetReply(const ModulePacket& request, const ModulePacket& reply) {
  return IsAnswerTo(request, reply, CMD_RESET) ? REPLY_DONE : REPLY_ABORT;
}

Outcome StartRead(ExchangeContext& c, const MacAddress& mac,
                  std::function<void(const ReadResult&)> done) {
  // BeginExchange receives the client, together with its copies of the MAC and the callback; its
  // outcome is returned unchanged.
  return BeginExchange(c, BuildRequest(CMD_GET_CONFIG, mac),
                       std::make_unique<ReadClient>(mac, std::move(done)));
}

Outcome StartWrite(ExchangeContext& c, const MacAddress& mac, const ParamsBlock& block,
                   std::function<void(const WriteResult&)> done) {
  return BeginExchange(c, BuildWriteRequest(mac, block),
                       std::make_unique<WriteClient>(mac, std::move(done)));
}

Outcome StartReset(ExchangeContext& c, const MacAddress& mac,
                   std::function<void(const ResetResult&)> done) {
  return BeginExchange(c, BuildRequest(CMD_RESET, mac),
                       std::make_unique<ResetClient>(mac, std::move(done)));
}

}  // namespace nw
