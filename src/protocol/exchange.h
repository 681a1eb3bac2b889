// One exchange: a request broadcast once, then replies handed to the operation's handler until
// the handler ends it or the line stays silent. Everything here speaks in values: what ended the
// exchange and the platform's error number, never a sentence or a control.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "adapter_socket.h"
#include "packet.h"
#include "udp_socket.h"

namespace nw {

enum ReplyResult : int {
  REPLY_DONE = 0,     // the awaited reply; a search keeps listening, the others end
  REPLY_IGNORED = 1,  // not an answer to this request
  REPLY_ABORT = -1,   // end at once
};

// How an exchange ended.
enum class ExchangeEnd {
  kAnswered,      // the handler took the awaited reply (never for a search)
  kAborted,       // the handler ended it
  kSilence,       // the receive timeout passed four times in a row
  kSendError,     // the request could not be sent; `error` holds the platform's number
  kReceiveError,  // receiving failed; `error` holds the platform's number
};

struct ExchangeResult {
  ExchangeEnd end = ExchangeEnd::kSilence;
  int error = 0;
};

// The operation's side of one exchange. The worker calls it; what it returns runs on the UI
// thread, in the order returned.
class ExchangeClient {
 public:
  virtual ~ExchangeClient() = default;
  // One datagram that carries the magic text: a ReplyResult.
  virtual int HandleReply(const ModulePacket& request, const ReceivedDatagram& reply) = 0;
  // What has been gathered since the last call, as one task; empty when there is nothing.
  virtual std::function<void()> TakeUpdates() = 0;
  // The last task, once the exchange is over and the context is idle again.
  virtual std::function<void()> Finish(const ExchangeResult& result) = 0;
};

// Sees every datagram the worker sends or receives, on the worker thread (troubleshooting output).
using DatagramTap = std::function<void(bool outgoing, const ReceivedDatagram& datagram)>;

// Runs a task on the UI thread, after every task posted before it. Called from any thread.
using UiPoster = std::function<void(std::function<void()>)>;

struct ExchangeTiming {
  std::chrono::milliseconds receiveTimeout{1000};
  int extraWaits = 3;                // timeouts in a row tolerated before silence ends it
  int receiveBufferBytes = 4 << 20;  // asked of the kernel so a burst of answers fits
};

// The exchange state of one front end. Fields are the UI thread's unless said otherwise.
class ExchangeContext {
 public:
  explicit ExchangeContext(UiPoster post, ExchangeTiming timing = {});
  // Detaches and waits for a running worker, which stops within a moment.
  ~ExchangeContext();
  ExchangeContext(const ExchangeContext&) = delete;
  ExchangeContext& operator=(const ExchangeContext&) = delete;

  const ExchangeTiming& timing() const { return timing_; }
  bool busy() const { return busy_.load(); }

  ModulePacket request;  // built before StartExchange; all zero while idle
  std::uint16_t devicePort = 0;
  std::uint16_t localPort = 0;
  MacAddress adapterMac{};  // shown in the bind trace only
  AdapterBinding adapter;   // adapterIp and the device the socket binds to
  std::string adapterMask;  // the subnet mask of adapterIp (dotted); empty until one is chosen
  DatagramTap tap;          // optional; set while idle

  bool SocketOpen() const { return socket_.IsOpen(); }
  // Closes the socket that was opened for the next exchange (the adapter changed).
  void CloseSocket() { socket_.Close(); }
  // What the kernel granted for the last socket's receive buffer.
  int receiveBufferGranted() const { return receiveBufferGranted_; }

  // The front end is going away: nothing more is posted, and a running worker is stopped and
  // waited for (it notices within a few milliseconds).
  void Detach();

 private:
  friend std::optional<SocketFailure> OpenExchangeSocket(ExchangeContext& context);
  friend int StartExchange(ExchangeContext& context, std::unique_ptr<ExchangeClient> client);
  friend class ExchangeWorker;

  void Post(std::function<void()> task);

  UiPoster post_;
  const ExchangeTiming timing_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  UdpSocket socket_;
  int receiveBufferGranted_ = 0;
  std::thread worker_;
  std::mutex attachMutex_;
  bool attached_ = true;
};

// Opens and binds the exchange socket (at once when it is already open). Nothing on success.
std::optional<SocketFailure> OpenExchangeSocket(ExchangeContext& context);

// Starts the worker for the request already built and returns at once: 0, or the platform's
// number when no thread could be made, in which case the context is idle again and the client
// is never called.
int StartExchange(ExchangeContext& context, std::unique_ptr<ExchangeClient> client);

}  // namespace nw
