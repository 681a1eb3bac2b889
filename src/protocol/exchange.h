// One exchange: a request broadcast once, then replies handed to the operation's handler until
// the handler ends it or the line stays silent.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "main_window.h"
#include "packet.h"
#include "udp_socket.h"
#include "window_updates.h"

namespace nw {

enum ReplyResult : int {
  REPLY_DONE = 0,     // the awaited reply; a search keeps listening, the others end
  REPLY_IGNORED = 1,  // not an answer to this request
  REPLY_ABORT = -1,   // end at once, with no further report
};

// Decides on one datagram that carries the magic text. Runs on the worker thread: it reads only
// its arguments and sends window changes through `ui`.
using ReplyHandler = int (*)(const ModulePacket& request, const ModulePacket& reply,
                             WindowUpdates& ui);

// Sees every datagram the worker sends or receives, on the worker thread (troubleshooting output).
using DatagramTap = std::function<void(bool outgoing, const std::uint8_t* data, std::size_t size,
                                       std::uint32_t address, std::uint16_t port)>;

struct ExchangeTiming {
  std::chrono::milliseconds receiveTimeout{1000};
  int extraWaits = 3;                // timeouts in a row tolerated before silence ends it
  int receiveBufferBytes = 4 << 20;  // asked of the kernel so a burst of answers fits
};

// The exchange state of one main window. Fields are the UI thread's unless said otherwise.
class ExchangeContext {
 public:
  explicit ExchangeContext(MainWindow& window, ExchangeTiming timing = {});
  // Detaches from the window and waits for a running worker, which stops within a moment.
  ~ExchangeContext();
  ExchangeContext(const ExchangeContext&) = delete;
  ExchangeContext& operator=(const ExchangeContext&) = delete;

  MainWindow& window() const { return window_; }
  const ExchangeTiming& timing() const { return timing_; }
  bool busy() const { return busy_.load(); }

  ModulePacket request;  // built before StartExchange; all zero while idle
  std::uint16_t devicePort = 0;
  std::uint16_t localPort = 0;
  MacAddress adapterMac{};  // shown in the bind trace only
  AdapterBinding adapter;   // adapterIp and the device the socket binds to
  DatagramTap tap;          // optional; set while idle

  bool SocketOpen() const { return socket_.IsOpen(); }
  // Closes the socket that was opened for the next exchange (the adapter changed).
  void CloseSocket() { socket_.Close(); }
  // What the kernel granted for the last socket's receive buffer.
  int receiveBufferGranted() const { return receiveBufferGranted_; }

  // The window is going away: later updates are dropped and a running worker is stopped and
  // waited for (it notices within a few milliseconds).
  void Detach();

 private:
  friend int OpenExchangeSocket(ExchangeContext& context);
  friend void StartExchange(ExchangeContext& context, ReplyHandler handler, ControlId reenable);
  friend class ExchangeWorker;

  void Post(WindowUpdates updates);

  MainWindow& window_;
  const ExchangeTiming timing_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  UdpSocket socket_;
  int receiveBufferGranted_ = 0;
  std::thread worker_;
  std::mutex attachMutex_;
  bool attached_ = true;
};

// Reads both port boxes (unsigned decimal, else 0; low 16 bits). Both non-zero, or the report.
bool CheckCommPorts(ExchangeContext& context);
// Opens and binds the exchange socket. 0, or -1 after reporting the error.
int OpenExchangeSocket(ExchangeContext& context);
// Starts the worker for the request already built; returns at once.
void StartExchange(ExchangeContext& context, ReplyHandler handler, ControlId reenable);

// Text that is an unsigned decimal number (surrounding blanks allowed) read as a 32-bit value;
// anything else reads as nothing.
bool ParseUnsignedDecimal(const std::string& text, std::uint32_t& value);

}  // namespace nw
