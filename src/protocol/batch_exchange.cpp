#include "batch_exchange.h"

#include <algorithm>
#include <cerrno>

namespace nw {
namespace {

constexpr std::uint32_t kBroadcast = 0xFFFFFFFF;
// How long a wait lasts at most, so that a stop request is seen within it.
constexpr std::chrono::milliseconds kStopCheck{20};
// Datagrams taken from the socket per call, and how long one wake-up may keep draining before the
// timers and the sending get their turn (a flood must not starve them).
constexpr std::size_t kDrainChunk = 256;
constexpr std::chrono::milliseconds kDrainSlice{20};

#ifdef _WIN32
// WSAEMSGSIZE: a datagram longer than the buffer. Dropped like any foreign datagram.
constexpr int kMessageTooBig = 10040;
// WSAEWOULDBLOCK and WSAENOBUFS: the datagram did not leave; the retry rule covers it.
constexpr int kSendWouldBlock = 10035;
constexpr int kSendNoBuffers = 10055;
#else
constexpr int kMessageTooBig = EMSGSIZE;
constexpr int kSendWouldBlock = EWOULDBLOCK;
constexpr int kSendNoBuffers = ENOBUFS;
#endif

std::uint64_t Key(const MacAddress& mac, std::uint8_t replyCode) {
  std::uint64_t key = 0;
  for (std::uint8_t b : mac) key = (key << 8) | b;
  return (key << 8) | replyCode;
}

std::uint64_t KeyOfRequest(const ModulePacket& request) {
  return Key(request.mac(), static_cast<std::uint8_t>(request.command() | REPLY_BIT));
}

// Two answers that one module would have sent alike: the same bytes from the same sender.
bool SameAnswer(const ReceivedDatagram& a, const ReceivedDatagram& b) {
  return a.size == b.size && a.packet == b.packet && a.fromIp == b.fromIp &&
         a.fromPort == b.fromPort;
}

}  // namespace

BatchExchange::BatchExchange(BatchEndpoint endpoint, BatchSettings settings)
    : endpoint_(std::move(endpoint)),
      settings_(settings),
      pacer_(settings.requestsPerSecond, settings.burst, Clock::now()) {
  received_.reserve(kDrainChunk);
}

std::optional<SocketFailure> BatchExchange::Open() {
  SocketOpening how;
  how.adapter = endpoint_.adapter;
  how.localPort = endpoint_.localPort;
  how.receiveBufferBytes = settings_.receiveBufferBytes;
  return OpenAdapterSocket(socket_, how, receiveBufferGranted_);
}

int BatchExchange::Run(BatchClient& client, const std::atomic<bool>& stop) {
  pacer_ = SendPacer(settings_.requestsPerSecond, settings_.burst, Clock::now());
  clientMayHaveMore_ = true;
  for (;;) {
    if (stop.load()) {
      EndAll(client, BatchStatus::kStopped, 0);
      return 0;
    }
    const auto now = Clock::now();
    ExpireDeadlines(client, now);
    if (const int error = SendDue(client, now); error != 0) {
      EndAll(client, BatchStatus::kSocketError, error);
      return error;
    }
    if (Finished()) return 0;
    int error = 0;
    const WaitResult waited = socket_.Wait(WaitMs(Clock::now()), error);
    if (waited == WaitResult::kError) {
      EndAll(client, BatchStatus::kSocketError, error);
      return error;
    }
    if (waited != WaitResult::kReadable) continue;
    if (const int drainError = Drain(client, stop); drainError != 0) {
      EndAll(client, BatchStatus::kSocketError, drainError);
      return drainError;
    }
  }
}

void BatchExchange::ExpireDeadlines(BatchClient& client, Clock::time_point now) {
  std::vector<std::uint64_t> expired;
  std::vector<std::uint64_t> heard;  // listened long enough: one answer, or all alike
  for (auto& [key, o] : outstanding_) {
    if (o.deadline > now) continue;
    if (o.firstAnswer) {
      heard.push_back(key);
    } else if (o.sends < o.maxSends) {
      o.deadline = Clock::time_point::max();  // waits in resends_ for its turn to leave
      resends_.push_back(key);
    } else {
      expired.push_back(key);
    }
  }
  for (std::uint64_t key : expired) End(client, key, BatchStatus::kUnanswered);
  for (std::uint64_t key : heard) {
    const ReceivedDatagram answer = *outstanding_.at(key).firstAnswer;
    End(client, key, BatchStatus::kAnswered, 0, &answer);
  }
  std::erase_if(quietUntil_, [now](const auto& entry) { return entry.second <= now; });
}

int BatchExchange::SendDue(BatchClient& client, Clock::time_point now) {
  for (;;) {
    if (!resends_.empty()) {
      if (!pacer_.TryTake(now)) return 0;
      const std::uint64_t key = resends_.front();
      resends_.pop_front();
      Outstanding& o = outstanding_.at(key);
      if (const int error = SendPacket(o.request.packet); error != 0) return error;
      ++o.sends;
      ++stats_.retries;
      o.deadline = now + settings_.attemptTimeout;
      continue;
    }
    if (Asking() >= settings_.maxOutstanding) return 0;
    if (pacer_.Wait(now) != Clock::duration::zero()) return 0;
    std::optional<BatchRequest> next = NextToSend(client, now);
    if (!next) return 0;
    pacer_.TryTake(now);
    if (const int error = SendFirst(*next, now); error != 0) return error;
  }
}

// A deferred request whose earlier namesake has ended and whose quiet time is over, else the
// client's next one. A client request that must wait joins the deferred ones.
std::optional<BatchRequest> BatchExchange::NextToSend(BatchClient& client, Clock::time_point now) {
  for (auto it = deferred_.begin(); it != deferred_.end(); ++it) {
    if (Held(KeyOfRequest(it->packet), now)) continue;
    BatchRequest ready = *it;
    deferred_.erase(it);
    return ready;
  }
  while (clientMayHaveMore_) {
    std::optional<BatchRequest> request = client.NextRequest();
    if (!request) {
      clientMayHaveMore_ = false;
      break;
    }
    const std::uint64_t key = KeyOfRequest(request->packet);
    if (request->afterQuiet) {
      request->afterQuiet = false;
      auto& quiet = quietUntil_[key];
      quiet = std::max(quiet, now + settings_.attemptTimeout);
    }
    if (!Held(key, now)) return request;
    deferred_.push_back(*request);
  }
  return std::nullopt;
}

bool BatchExchange::Held(std::uint64_t key, Clock::time_point now) const {
  if (outstanding_.count(key) != 0) return true;
  const auto quiet = quietUntil_.find(key);
  return quiet != quietUntil_.end() && quiet->second > now;
}

int BatchExchange::SendFirst(const BatchRequest& request, Clock::time_point now) {
  const std::uint64_t key = KeyOfRequest(request.packet);
  Outstanding o;
  o.maxSends = request.maxSends > 0 ? request.maxSends : 1 + std::max(0, settings_.retries);
  o.request = request;
  o.sends = 1;
  o.deadline = now + settings_.attemptTimeout;
  const ModulePacket packet = o.request.packet;
  outstanding_.emplace(key, o);
  stats_.mostOutstanding = std::max(stats_.mostOutstanding, Asking());
  return SendPacket(packet);
}

int BatchExchange::SendPacket(const ModulePacket& packet) {
  ++stats_.requestsSent;
  const int error = socket_.SendTo(packet.bytes.data(), kPacketSize, kBroadcast,
                                   endpoint_.devicePort, &endpoint_.adapter);
  // A full send queue loses this one datagram, as a busy link would: the retry rule covers it.
  if (error == kSendWouldBlock || error == kSendNoBuffers) return 0;
  return error;
}

int BatchExchange::Drain(BatchClient& client, const std::atomic<bool>& stop) {
  const auto until = Clock::now() + kDrainSlice;
  for (;;) {
    received_.clear();
    const int error = socket_.ReceivePending(received_, kDrainChunk);
    for (const ReceivedDatagram& d : received_) Match(client, d);
    if (error != 0 && error != kMessageTooBig) return error;
    if (error == 0 && received_.size() < kDrainChunk) return 0;  // the socket is empty
    if (stop.load() || Clock::now() >= until) return 0;
  }
}

void BatchExchange::Match(BatchClient& client, const ReceivedDatagram& d) {
  // Longer than any module sends, or without the magic: not an answer.
  if (d.truncated || !HasMagic(d.packet) || (d.packet.command() & REPLY_BIT) == 0) {
    ++stats_.datagramsIgnored;
    return;
  }
  const std::uint64_t key = Key(d.packet.mac(), d.packet.command());
  const auto it = outstanding_.find(key);
  if (it == outstanding_.end()) {
    ++stats_.datagramsIgnored;
    return;
  }
  if (it->second.request.listen) return Listen(client, key, it->second, d);
  End(client, key, BatchStatus::kAnswered, 0, &d);
}

// The first answer is kept and listened past; a later one alike is a repeat, one that differs
// ends the request at once with both.
void BatchExchange::Listen(BatchClient& client, std::uint64_t key, Outstanding& o,
                           const ReceivedDatagram& d) {
  if (!o.firstAnswer) {
    o.firstAnswer = d;
    o.deadline = Clock::now() + settings_.attemptTimeout;
    ++listening_;
    std::erase(resends_, key);
    return;
  }
  if (SameAnswer(*o.firstAnswer, d)) {
    ++stats_.datagramsIgnored;
    return;
  }
  const ReceivedDatagram first = *o.firstAnswer;
  End(client, key, BatchStatus::kAnswered, 0, &first, &d);
}

void BatchExchange::End(BatchClient& client, std::uint64_t key, BatchStatus status, int error,
                        const ReceivedDatagram* reply, const ReceivedDatagram* conflicting) {
  const auto it = outstanding_.find(key);
  if (it == outstanding_.end()) return;
  BatchResult result;
  result.tag = it->second.request.tag;
  result.status = status;
  result.sends = it->second.sends;
  result.error = error;
  if (reply != nullptr) result.reply = *reply;
  if (it->second.firstAnswer) --listening_;
  if (conflicting != nullptr) result.conflicting = *conflicting;
  if (result.sends > 1 || status == BatchStatus::kUnanswered) {
    quietUntil_[key] = Clock::now() + settings_.attemptTimeout;
  }
  outstanding_.erase(it);
  std::erase(resends_, key);
  if (status == BatchStatus::kAnswered) ++stats_.answered;
  if (status == BatchStatus::kUnanswered) ++stats_.unanswered;
  clientMayHaveMore_ = true;  // an ended request may make the client's next one ready
  client.OnResult(result);
}

void BatchExchange::EndAll(BatchClient& client, BatchStatus status, int error) {
  while (!outstanding_.empty()) End(client, outstanding_.begin()->first, status, error);
  // Requests that never left end the same way.
  while (!deferred_.empty()) {
    BatchResult result;
    result.tag = deferred_.front().tag;
    result.status = status;
    result.error = error;
    deferred_.pop_front();
    client.OnResult(result);
  }
}

bool BatchExchange::Finished() const {
  return outstanding_.empty() && deferred_.empty() && !clientMayHaveMore_;
}

// Until the next thing to do: a deadline, a token for a request waiting to leave, the end of a
// quiet time; never longer than the stop check.
int BatchExchange::WaitMs(Clock::time_point now) const {
  auto wait = std::chrono::duration_cast<Clock::duration>(kStopCheck);
  const auto until = [&](Clock::time_point t) { wait = std::min(wait, std::max(t - now, {})); };
  for (const auto& [key, o] : outstanding_) until(o.deadline);
  const bool room = Asking() < settings_.maxOutstanding;
  bool readyDeferred = false;
  for (const BatchRequest& r : deferred_) {
    const std::uint64_t key = KeyOfRequest(r.packet);
    if (outstanding_.count(key) != 0) continue;  // wakes when that one ends
    const auto quiet = quietUntil_.find(key);
    if (quiet != quietUntil_.end() && quiet->second > now) {
      until(quiet->second);
    } else {
      readyDeferred = true;
    }
  }
  const bool waitingToLeave = !resends_.empty() || (room && (readyDeferred || clientMayHaveMore_));
  if (waitingToLeave) until(now + pacer_.Wait(now));
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

}  // namespace nw
