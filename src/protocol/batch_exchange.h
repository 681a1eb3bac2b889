// Many addressed requests on one socket: requests to many modules in flight at once, each answer
// matched to its request by the module's MAC and the reply code, a bounded number outstanding, a
// retry on silence, and a paced sending rate.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "exchange.h"
#include "packet.h"
#include "send_pacer.h"
#include "udp_socket.h"

namespace nw {

// Where a batch receives (the adapter, at the local port) and where its broadcasts go.
struct BatchEndpoint {
  AdapterBinding adapter;
  std::uint16_t localPort = 0;
  std::uint16_t devicePort = 0;
};

struct BatchSettings {
  // Requests sent and not yet answered or given up, at most.
  std::size_t maxOutstanding = 64;
  // Silence after a send before the request is sent again (or given up after the last send).
  std::chrono::milliseconds attemptTimeout{1000};
  // Sends after the first before a request is unanswered.
  int retries = 2;
  // Sending rate, first sends and retries together; `burst` may leave back to back after a pause.
  int requestsPerSecond = 2000;
  int burst = 16;
  int receiveBufferBytes = 4 << 20;
};

struct BatchRequest {
  ModulePacket packet;    // an addressed request: its MAC and command pick its answer
  std::uint64_t tag = 0;  // the caller's; handed back with the result
  int maxSends = 0;       // 0: 1 + BatchSettings::retries
  // After the first answer, listen one attempt timeout more: a further answer that differs from it
  // (other bytes or another sender) comes back as `conflicting`. Two modules may answer as one MAC.
  bool listen = false;
  // Leaves only after one attempt timeout in which nothing of its kind was asked: a late or
  // repeated answer to an earlier request has had its time to arrive and be dropped.
  bool afterQuiet = false;
};

enum class BatchStatus : std::uint8_t {
  kAnswered,     // a datagram with the magic, the reply code and the module's MAC came
  kUnanswered,   // every send met silence
  kStopped,      // the run was asked to stop before an answer came
  kSocketError,  // sending or receiving failed; the result carries the platform's number
};

struct BatchResult {
  std::uint64_t tag = 0;
  BatchStatus status = BatchStatus::kUnanswered;
  ReceivedDatagram reply;  // the answer as received (its size says whether it was cut short)
  // A listening request's second, different answer: the MAC answered twice, not alike.
  std::optional<ReceivedDatagram> conflicting;
  int sends = 0;
  int error = 0;
};

struct BatchStats {
  std::uint64_t requestsSent = 0;  // first sends and retries
  std::uint64_t retries = 0;
  std::uint64_t answered = 0;
  std::uint64_t unanswered = 0;
  std::uint64_t datagramsIgnored = 0;  // foreign, other codes or MACs, late or repeated answers
  std::size_t mostOutstanding = 0;
};

// What a batch runs. Both calls come from the thread that runs the batch; new requests may only
// become ready inside OnResult (or before the run starts).
class BatchClient {
 public:
  virtual ~BatchClient() = default;
  // The next request to send, or nothing when none is ready now.
  virtual std::optional<BatchRequest> NextRequest() = 0;
  // One request has ended.
  virtual void OnResult(const BatchResult& result) = 0;
};

class BatchExchange {
 public:
  explicit BatchExchange(BatchEndpoint endpoint, BatchSettings settings = {});

  // Opens and binds the socket. Nothing, or the step that failed and its error.
  std::optional<SocketFailure> Open();
  int receiveBufferGranted() const { return receiveBufferGranted_; }

  // Sends and matches until the client has nothing more and nothing is outstanding, the socket
  // fails, or `stop` is set (looked at at least every 20 ms). Every request the client handed
  // over ends with exactly one OnResult. 0, or the socket's error number.
  int Run(BatchClient& client, const std::atomic<bool>& stop);

  const BatchStats& stats() const { return stats_; }
  const BatchSettings& settings() const { return settings_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Outstanding {
    BatchRequest request;
    int sends = 0;
    int maxSends = 1;
    Clock::time_point deadline;
    std::optional<ReceivedDatagram> firstAnswer;  // a listening request, answered once so far
  };

  void ExpireDeadlines(BatchClient& client, Clock::time_point now);
  int SendDue(BatchClient& client, Clock::time_point now);
  int SendFirst(const BatchRequest& request, Clock::time_point now);
  int SendPacket(const ModulePacket& packet);
  std::optional<BatchRequest> NextToSend(BatchClient& client, Clock::time_point now);
  bool Held(std::uint64_t key, Clock::time_point now) const;
  int Drain(BatchClient& client, const std::atomic<bool>& stop);
  void Match(BatchClient& client, const ReceivedDatagram& datagram);
  void End(BatchClient& client, std::uint64_t key, BatchStatus status, int error = 0,
           const ReceivedDatagram* reply = nullptr, const ReceivedDatagram* conflicting = nullptr);
  void EndAll(BatchClient& client, BatchStatus status, int error);
  void Listen(BatchClient& client, std::uint64_t key, Outstanding& o, const ReceivedDatagram& d);
  bool Finished() const;
  std::size_t Asking() const { return outstanding_.size() - listening_; }
  int WaitMs(Clock::time_point now) const;

  const BatchEndpoint endpoint_;
  const BatchSettings settings_;
  UdpSocket socket_;
  int receiveBufferGranted_ = 0;
  BatchStats stats_;

  std::unordered_map<std::uint64_t, Outstanding> outstanding_;  // by MAC and reply code
  std::size_t listening_ = 0;  // of them, answered and listening: they hold no place in the bound
  std::deque<std::uint64_t> resends_;  // timed out, to be sent again
  std::deque<BatchRequest> deferred_;  // wait for an earlier request of the same MAC and code
  // A MAC and reply code whose request was sent more than once, or went unanswered: a late
  // answer to it may still come, so the next request of that kind waits until then.
  std::unordered_map<std::uint64_t, Clock::time_point> quietUntil_;
  bool clientMayHaveMore_ = true;
  SendPacer pacer_;
  std::vector<ReceivedDatagram> received_;
};

}  // namespace nw
