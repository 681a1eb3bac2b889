#include "exchange.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <system_error>

#include "debug_trace.h"
#include "status_report.h"
#include "text_catalogue.h"

namespace nw {
namespace {

constexpr std::uint32_t kBroadcast = 0xFFFFFFFF;
// How often a waiting worker looks whether it has been asked to stop.
constexpr std::chrono::milliseconds kStopCheck{20};
// Datagrams taken per wake-up before the window gets the batch.
constexpr std::size_t kDrainLimit = 1024;
// While answers keep coming, the window gets them at most this often: one insertion and one
// repaint per interval rather than per wake-up, which at a full LAN's pace is every few answers.
constexpr std::chrono::milliseconds kPostInterval{10};

std::string BindTrace(const ExchangeContext& c) {
  char text[80];
  const MacAddress& m = c.adapterMac;
  std::snprintf(text, sizeof text, "ip:%s\t\tmac: %02X:%02X:%02X:%02X:%02X:%02X",
                c.adapter.ip.c_str(), m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

// The report when four receive timeouts pass in a row. Decided on the UI thread, where the
// Module list is known.
void SilenceReport(MainWindow& w, std::uint8_t command) {
  if (w.ModuleRowCount() == 0) {
    ReportStatus(w, Text(TextId::ReceiveFailed));
  } else if (command == CMD_SEARCH) {
    ReportStatus(w, Text(TextId::SearchCompleted));
  } else if (command == CMD_RESET) {
    ReportStatus(w, Text(TextId::ResetSuccessful));
  }
}

}  // namespace

bool ParseUnsignedDecimal(const std::string& text, std::uint32_t& value) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (begin == end) return false;
  std::uint64_t v = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
    if (v > 0xFFFFFFFFu) return false;
  }
  value = static_cast<std::uint32_t>(v);
  return true;
}

// The thread body of one exchange. It owns the socket while it runs and never touches the window:
// every change goes through WindowUpdates, posted to the UI thread.
class ExchangeWorker {
 public:
  ExchangeWorker(ExchangeContext& c, UdpSocket socket, ModulePacket request, ReplyHandler handler,
                 ControlId reenable)
      : c_(c),
        socket_(std::move(socket)),
        request_(request),
        handler_(handler),
        reenable_(reenable),
        adapter_(c.adapter),
        devicePort_(c.devicePort),
        tap_(c.tap) {}

  void Run() {
    if (tap_) tap_(true, request_.bytes.data(), kPacketSize, kBroadcast, devicePort_);
    if (const int error =
            socket_.SendTo(request_.bytes.data(), kPacketSize, kBroadcast, devicePort_, &adapter_);
        error != 0) {
      ui_.Report(FormatErrorReport("sendto", error));
    } else {
      Listen();
    }
    CleanUp();
  }

 private:
  enum class Step { kGoOn, kEnd };

  void Listen() {
    int timeouts = 0;
    for (;;) {
      int error = 0;
      const WaitResult waited = WaitForDatagram(error);
      if (c_.stop_.load()) return;
      if (waited == WaitResult::kTimeout) {
        if (timeouts < c_.timing_.extraWaits) {
          ++timeouts;
          continue;
        }
        const std::uint8_t command = request_.command();
        ui_.Run([command](MainWindow& w) { SilenceReport(w, command); });
        return;
      }
      if (waited == WaitResult::kError) {
        ui_.Report(FormatErrorReport("recvfrom", error));
        return;
      }
      timeouts = 0;  // any datagram counts as activity, whatever it holds
      if (HandlePending() == Step::kEnd) return;
      if (std::chrono::steady_clock::now() >= nextPost_) Flush();
    }
  }

  // Waits up to one receive timeout, looking now and then whether the window has gone away.
  WaitResult WaitForDatagram(int& error) {
    const auto deadline = std::chrono::steady_clock::now() + c_.timing_.receiveTimeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return WaitResult::kTimeout;
      auto slice = std::min(left, kStopCheck);
      if (!ui_.Empty()) slice = std::min(slice, UntilNextPost());
      const WaitResult r = socket_.Wait(static_cast<int>(slice.count()), error);
      if (r != WaitResult::kTimeout || c_.stop_.load()) return r;
      if (!ui_.Empty() && std::chrono::steady_clock::now() >= nextPost_) Flush();
    }
  }

  std::chrono::milliseconds UntilNextPost() const {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(nextPost_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
  }

  Step HandlePending() {
    pending_.clear();
    // Datagrams that arrived before a receive error are still handled, in arrival order.
    const int error = socket_.ReceivePending(pending_, kDrainLimit);
    for (const ReceivedDatagram& d : pending_) {
      if (tap_) tap_(false, d.packet.bytes.data(), d.size, d.fromIp, d.fromPort);
      // A datagram longer than any module sends cannot be an answer: dropped like foreign ones.
      if (d.truncated || !HasMagic(d.packet)) continue;
      const int result = handler_(request_, d.packet, ui_);
      if (result == REPLY_IGNORED) continue;
      if (result != REPLY_DONE) return Step::kEnd;
      if (request_.command() == CMD_SEARCH) continue;
      if (request_.command() == CMD_RESET) ui_.Report(Text(TextId::ResetSuccessful));
      return Step::kEnd;
    }
    if (error != 0) {
      ui_.Report(FormatErrorReport("recvfrom", error));
      return Step::kEnd;
    }
    return Step::kGoOn;
  }

  void Flush() {
    if (ui_.Empty()) return;
    c_.Post(ui_.Take());
    nextPost_ = std::chrono::steady_clock::now() + kPostInterval;
  }

  void CleanUp() {
    socket_.Close();
    ExchangeContext* context = &c_;
    const ControlId reenable = reenable_;
    ui_.Run([context, reenable](MainWindow& w) {
      context->request.Clear();
      context->busy_.store(false);
      w.EnableControl(reenable, true);
      w.EnableControl(IDC_ADAPTER, true);
    });
    Flush();
  }

  ExchangeContext& c_;
  UdpSocket socket_;
  const ModulePacket request_;
  const ReplyHandler handler_;
  const ControlId reenable_;
  const AdapterBinding adapter_;
  const std::uint16_t devicePort_;
  const DatagramTap tap_;
  WindowUpdates ui_;
  std::vector<ReceivedDatagram> pending_;
  std::chrono::steady_clock::time_point nextPost_{};  // updates wait for the window until then
};

ExchangeContext::ExchangeContext(MainWindow& window, ExchangeTiming timing)
    : window_(window), timing_(timing) {}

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

void ExchangeContext::Post(WindowUpdates updates) {
  std::lock_guard lock(attachMutex_);
  if (!attached_) return;
  auto shared = std::make_shared<WindowUpdates>(std::move(updates));
  MainWindow* w = &window_;
  window_.PostToUiThread([shared, w] { shared->ApplyTo(*w); });
}

bool CheckCommPorts(ExchangeContext& c) {
  std::uint32_t device = 0;
  std::uint32_t local = 0;
  if (!ParseUnsignedDecimal(c.window().ControlText(IDC_DEVICE_PORT), device)) device = 0;
  if (!ParseUnsignedDecimal(c.window().ControlText(IDC_LOCAL_PORT), local)) local = 0;
  c.devicePort = static_cast<std::uint16_t>(device & 0xFFFF);
  c.localPort = static_cast<std::uint16_t>(local & 0xFFFF);
  if (c.devicePort != 0 && c.localPort != 0) return true;
  ReportStatus(c.window(), Text(TextId::InvalidCommPort));
  return false;
}

int OpenExchangeSocket(ExchangeContext& c) {
  if (c.socket_.IsOpen()) return 0;
  if (const int error = c.socket_.Open(); error != 0) {
    ReportStatus(c.window(), FormatErrorReport("socket", error));
    return -1;
  }
  c.socket_.SetReceiveTimeout(static_cast<int>(c.timing_.receiveTimeout.count()));
  c.receiveBufferGranted_ = c.socket_.SetReceiveBuffer(c.timing_.receiveBufferBytes);
  DebugTrace(BindTrace(c));
  if (const int error = c.socket_.Bind(c.adapter, c.localPort); error != 0) {
    ReportStatus(c.window(), FormatErrorReport("bind", error));
    c.socket_.Close();
    return -1;
  }
  c.socket_.EnableBroadcast();
  return 0;
}

void StartExchange(ExchangeContext& c, ReplyHandler handler, ControlId reenable) {
  if (c.worker_.joinable()) c.worker_.join();  // the previous worker has already finished
  c.busy_.store(true);
  c.stop_.store(false);
  auto worker =
      std::make_shared<ExchangeWorker>(c, std::move(c.socket_), c.request, handler, reenable);
  try {
    c.worker_ = std::thread([worker] { worker->Run(); });
  } catch (const std::system_error& e) {
    // No thread: put everything back to idle rather than stay busy for good.
    c.request.Clear();
    c.busy_.store(false);
    ReportStatus(c.window(), FormatErrorReport("thread", e.code().value()));
    c.window().EnableControl(reenable, true);
    c.window().EnableControl(IDC_ADAPTER, true);
  }
}

}  // namespace nw
