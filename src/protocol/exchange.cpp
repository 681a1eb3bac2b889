#include "exchange.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "debug_trace.h"

namespace nw {
namespace {

constexpr std::uint32_t kBroadcast = 0xFFFFFFFF;
// How often a waiting worker looks whether it has been asked to stop.
constexpr std::chrono::milliseconds kStopCheck{20};
// Datagrams taken per wake-up before the front end gets the batch.
constexpr std::size_t kDrainLimit = 1024;
// While answers keep coming, the front end gets them at most this often: one insertion and one
// repaint per interval rather than per wake-up, which at a full LAN's pace is every few answers.
constexpr std::chrono::milliseconds kPostInterval{10};

std::string BindTrace(const ExchangeContext& c) {
  char text[80];
  const MacAddress& m = c.adapterMac;
  std::snprintf(text, sizeof text, "ip:%s\t\tmac: %02X:%02X:%02X:%02X:%02X:%02X",
                c.adapter.ip.c_str(), m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

ReceivedDatagram Outgoing(const ModulePacket& request, std::uint16_t port) {
  ReceivedDatagram d;
  d.packet = request;
  d.size = kPacketSize;
  d.fromIp = kBroadcast;
  d.fromPort = port;
  return d;
}

}  // namespace

// The thread body of one exchange. It owns the socket while it runs and never touches the front
// end: what the client gathers is posted to the UI thread.
class ExchangeWorker {
 public:
  ExchangeWorker(ExchangeContext& c, UdpSocket socket, std::unique_ptr<ExchangeClient> client)
      : c_(c),
        socket_(std::move(socket)),
        request_(c.request),
        client_(std::move(client)),
        adapter_(c.adapter),
        devicePort_(c.devicePort),
        tap_(c.tap) {}

  void Run() {
    if (tap_) tap_(true, Outgoing(request_, devicePort_));
    ExchangeResult result;
    if (const int error =
            socket_.SendTo(request_.bytes.data(), kPacketSize, kBroadcast, devicePort_, &adapter_);
        error != 0) {
      result = {ExchangeEnd::kSendError, error};
    } else {
      result = Listen();
    }
    CleanUp(result);
  }

 private:
  ExchangeResult Listen() {
    int timeouts = 0;
    for (;;) {
      int error = 0;
      const WaitResult waited = WaitForDatagram(error);
      if (c_.stop_.load()) return {ExchangeEnd::kAborted, 0};
      if (waited == WaitResult::kTimeout) {
        if (timeouts < c_.timing_.extraWaits) {
          ++timeouts;
          continue;
        }
        return {ExchangeEnd::kSilence, 0};
      }
      if (waited == WaitResult::kError) return {ExchangeEnd::kReceiveError, error};
      timeouts = 0;  // any datagram counts as activity, whatever it holds
      if (std::optional<ExchangeResult> end = HandlePending()) return *end;
      if (std::chrono::steady_clock::now() >= nextPost_) Flush();
    }
  }

  // Waits up to one receive timeout, looking now and then whether the front end has gone away.
  WaitResult WaitForDatagram(int& error) {
    const auto deadline = std::chrono::steady_clock::now() + c_.timing_.receiveTimeout;
    for (;;) {
      // Rounded up, so that a receive timeout never ends early.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return WaitResult::kTimeout;
      auto slice = std::min(left, kStopCheck);
      if (gathered_) slice = std::min(slice, UntilNextPost());
      const WaitResult r = socket_.Wait(static_cast<int>(slice.count()), error);
      if (r != WaitResult::kTimeout || c_.stop_.load()) return r;
      if (gathered_ && std::chrono::steady_clock::now() >= nextPost_) Flush();
    }
  }

  std::chrono::milliseconds UntilNextPost() const {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(nextPost_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
  }

  // Hands every waiting datagram to the client; how the exchange ended, if it did.
  std::optional<ExchangeResult> HandlePending() {
    pending_.clear();
    // Datagrams that arrived before a receive error are still handled, in arrival order.
    const int error = socket_.ReceivePending(pending_, kDrainLimit);
    for (const ReceivedDatagram& d : pending_) {
      if (tap_) tap_(false, d);
      // A datagram longer than any module sends cannot be an answer: dropped like foreign ones.
      if (d.truncated || !HasMagic(d.packet)) continue;
      const int result = client_->HandleReply(request_, d);
      gathered_ = true;
      if (result == REPLY_IGNORED) continue;
      if (result != REPLY_DONE) return ExchangeResult{ExchangeEnd::kAborted, 0};
      if (request_.command() == CMD_SEARCH) continue;
      return ExchangeResult{ExchangeEnd::kAnswered, 0};
    }
    if (error != 0) return ExchangeResult{ExchangeEnd::kReceiveError, error};
    return std::nullopt;
  }

  void Flush() {
    gathered_ = false;
    nextPost_ = std::chrono::steady_clock::now() + kPostInterval;
    if (std::function<void()> task = client_->TakeUpdates()) c_.Post(std::move(task));
  }

  void CleanUp(const ExchangeResult& result) {
    socket_.Close();
    Flush();
    ExchangeContext* context = &c_;
    c_.Post([context, finish = client_->Finish(result)] {
      context->request.Clear();
      context->busy_.store(false);
      if (finish) finish();
    });
  }

  ExchangeContext& c_;
  UdpSocket socket_;
  const ModulePacket request_;
  std::unique_ptr<ExchangeClient> client_;
  const AdapterBinding adapter_;
  const std::uint16_t devicePort_;
  const DatagramTap tap_;
  bool gathered_ = false;  // the client may hold something for the front end
  std::vector<ReceivedDatagram> pending_;
  std::chrono::steady_clock::time_point nextPost_{};  // updates wait for the front end until then
};

ExchangeContext::ExchangeContext(UiPoster post, ExchangeTiming timing)
    : post_(std::move(post)), timing_(timing) {}

ExchangeContext::~ExchangeContext() { Detach(); }

void ExchangeContext::Detach() {
  {
    std::lock_guard lock(attachMutex_);
    attached_ = false;
  }
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
  socket_.Close();
}

void ExchangeContext::Post(std::function<void()> task) {
  std::lock_guard lock(attachMutex_);
  if (attached_) post_(std::move(task));
}

std::optional<SocketFailure> OpenExchangeSocket(ExchangeContext& c) {
  if (c.socket_.IsOpen()) return std::nullopt;
  SocketOpening how;
  how.adapter = c.adapter;
  how.localPort = c.localPort;
  how.receiveBufferBytes = c.timing_.receiveBufferBytes;
  how.receiveTimeoutMilliseconds = static_cast<int>(c.timing_.receiveTimeout.count());
  how.beforeBind = [&c] { DebugTrace(BindTrace(c)); };
  return OpenAdapterSocket(c.socket_, how, c.receiveBufferGranted_);
}

int StartExchange(ExchangeContext& c, std::unique_ptr<ExchangeClient> client) {
  if (c.worker_.joinable()) c.worker_.join();  // the previous worker has already finished
  c.busy_.store(true);
  c.stop_.store(false);
  auto worker = std::make_shared<ExchangeWorker>(c, std::move(c.socket_), std::move(client));
  try {
    c.worker_ = std::thread([worker] { worker->Run(); });
  } catch (const std::system_error& e) {
    // No thread: everything back to idle rather than busy for good.
    c.request.Clear();
    c.busy_.store(false);
    return e.code().value() != 0 ? e.code().value() : -1;
  }
  return 0;
}

}  // namespace nw
