/*
 * Runs the simulated modules on one UDP socket. The constructor indexes the modules by MAC, Open
 * binds the socket, and Run then loops until stopped. Each pass sends the answers whose time has
 * come and perhaps a foreign datagram, waits for input no longer than the next of those is due,
 * and hands each received request to the modules it is meant for. Answers are not sent at once:
 * Schedule files them in due_ by their send time, so per-module delays need no timers. Open must
 * succeed before Run.
 */
#include "simulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace nw::sim {
namespace {

constexpr std::uint32_t kBroadcast = 0xFFFFFFFF;
// The longest single wait, so a stop flag is seen within about 50 ms.
constexpr int kStopCheckMs = 50;
// Room for a burst of requests to thousands of modules arriving at once (the kernel may grant
// less: net.core.rmem_max), and how many are taken from the socket between sends.
constexpr int kReceiveBufferBytes = 8 << 20;
constexpr std::size_t kReceiveBatch = 256;
constexpr char kForeignText[] = "NOT A MODULE DATAGRAM ";

const char* CommandName(std::uint8_t command) {
  switch (command) {
    case CMD_SET_CONFIG:
      return "write";
    case CMD_GET_CONFIG:
      return "read";
    case CMD_RESET:
      return "reset";
    case CMD_SEARCH:
      return "search";
    default:
      return "unknown";
  }
}

// Packs the six bytes with the first one on top, e.g. 02:00:00:00:00:07 becomes 0x020000000007.
std::uint64_t MacKey(const MacAddress& mac) {
  std::uint64_t key = 0;
  for (const std::uint8_t b : mac) key = (key << 8) | b;
  return key;
}

Datagram ForeignDatagram() {
  Datagram d(kPacketSize);
  for (std::size_t i = 0; i < d.size(); ++i) {
    // Fills a full packet with the text repeated, leaving out its terminating NUL.
    d[i] = static_cast<std::uint8_t>(kForeignText[i % (sizeof kForeignText - 1)]);
  }
  return d;
}

}  // namespace

Simulator::Simulator(SimOptions options, std::vector<VirtualModule> modules)
    : options_(std::move(options)), modules_(std::move(modules)) {
  byMac_.reserve(modules_.size());
  // A multimap, so two modules sharing a MAC through mac-of both stay findable.
  for (std::size_t i = 0; i < modules_.size(); ++i) byMac_.emplace(MacKey(modules_[i].mac()), i);
}

std::optional<std::string> Simulator::Open() {
  if (const int e = socket_.Open(); e != 0) return "socket: " + std::string(std::strerror(e));
  socket_.EnableBroadcast();
  // The kernel may grant less than asked; the granted size is only reported, never treated as a
  // failure.
  const int granted = socket_.SetReceiveBuffer(kReceiveBufferBytes);
  if (options_.verbose) std::fprintf(stderr, "sim: receive buffer %d bytes\n", granted);
  std::uint32_t address = 0;
  if (DeviceBindingSupported()) {
    if (const int e = socket_.BindToDevice(options_.interface); e != 0) {
      return "interface " + options_.interface + ": " + std::strerror(e);
    }
  } else {
    // Without binding to a device nothing keeps broadcasts off the real adapters: stay on
    // loopback and answer the requester directly.
    if (options_.interface != "lo") {
      return "interface " + options_.interface + ": only lo can be chosen on this platform";
    }
    options_.unicast = true;
    address = 0x7F000001;
  }
  if (const int e = socket_.BindAddress(address, options_.port); e != 0) {
    return "port " + std::to_string(options_.port) + ": " + std::strerror(e);
  }
  return std::nullopt;
}

int Simulator::Run(const std::atomic<bool>& stop, const std::atomic<bool>& stopForeign) {
  std::vector<ReceivedDatagram> received;
  while (!stop.load()) {
    const auto now = Clock::now();
    // Sends come before the wait so answers already due are not held up by it, and the wait is
    // then measured from a fresh clock reading.
    SendDue(now);
    SendForeign(now, stopForeign.load());
    int error = 0;
    const WaitResult r = socket_.Wait(WaitMs(Clock::now()), error);
    if (r == WaitResult::kError) return error;
    // A timeout simply loops back to check the stop flag and the queues.
    if (r != WaitResult::kReadable) continue;
    received.clear();
    // Takes at most kReceiveBatch datagrams, so queued sends get a turn between batches during a
    // flood.
    if (const int e = socket_.ReceivePending(received, kReceiveBatch); e != 0) return e;
    for (const ReceivedDatagram& d : received) Handle(d);
  }
  return 0;
}

void Simulator::Handle(const ReceivedDatagram& d) {
  // The socket also hears the simulator's own broadcast answers; IsRequest drops them along with
  // foreign traffic.
  if (!IsRequest(d.packet)) return;  // the modules' own answers and anything foreign
  const std::uint32_t to = options_.unicast ? d.fromIp : kBroadcast;
  int answers = 0;
  const auto now = Clock::now();
  // A search reaches every module; any other request reaches only the modules whose MAC it names,
  // two of them under mac-of.
  if (d.packet.command() == CMD_SEARCH) {
    for (VirtualModule& m : modules_) answers += Schedule(m, d, to, now);
  } else {
    const auto [first, last] = byMac_.equal_range(MacKey(d.packet.mac()));
    for (auto it = first; it != last; ++it) answers += Schedule(modules_[it->second], d, to, now);
  }
  // Only the first request sets the target; later requests leave it unchanged.
  if (options_.foreignIntervalMs > 0 && !foreignTarget_) {
    foreignTarget_ = Outgoing{ForeignDatagram(), to, d.fromPort};
    nextForeign_ = now + std::chrono::milliseconds(options_.foreignIntervalMs);
  }
  if (options_.verbose) {
    std::fprintf(stderr, "sim: %s request (0x%02X) for %s from %s:%u: %d answer(s)\n",
                 CommandName(d.packet.command()), d.packet.command(),
                 FormatMacText(d.packet.mac()).c_str(), FormatIpv4(d.fromIp).c_str(),
                 static_cast<unsigned>(d.fromPort), answers);
  }
}

int Simulator::Schedule(VirtualModule& m, const ReceivedDatagram& d, std::uint32_t to,
                        Clock::time_point now) {
  const auto when = now + std::chrono::milliseconds(m.faults().delayMs);
  int answers = 0;
  for (Datagram& bytes : m.Answer(d.packet)) {
    // due_ is keyed by send time, and equal times keep insertion order, so a duplicate's two
    // copies leave in order.
    due_.emplace(when, Outgoing{std::move(bytes), to, d.fromPort});
    ++answers;
  }
  return answers;
}

void Simulator::SendDue(Clock::time_point now) {
  // due_ is ordered by time, so this sends everything due up to now, earliest first.
  while (!due_.empty() && due_.begin()->first <= now) {
    Send(due_.begin()->second);
    due_.erase(due_.begin());
  }
}

void Simulator::SendForeign(Clock::time_point now, bool stopped) {
  if (!foreignTarget_ || stopped || now < nextForeign_) return;
  // A count of 0 means no limit.
  if (options_.foreignCount > 0 && foreignSent_ >= options_.foreignCount) return;
  Send(*foreignTarget_);
  ++foreignSent_;
  // The next send is timed from this send, not from when it was scheduled, so a late pass does not
  // cause a burst.
  nextForeign_ = now + std::chrono::milliseconds(options_.foreignIntervalMs);
}

int Simulator::WaitMs(Clock::time_point now) const {
  auto wait = std::chrono::milliseconds(kStopCheckMs);
  const auto until = [&](Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - now);
    // Clamped at 0, so an overdue item makes Wait return at once; an answer due in 12 ms gives 12,
    // and nothing pending gives 50.
    wait = std::min(wait, std::max(left, std::chrono::milliseconds(0)));
  };
  if (!due_.empty()) until(due_.begin()->first);
  if (foreignTarget_) until(nextForeign_);
  return static_cast<int>(wait.count());
}

void Simulator::Send(const Outgoing& o) {
  // A failed send is only reported; the loop and the other answers carry on.
  if (const int e = socket_.SendTo(o.bytes.data(), o.bytes.size(), o.address, o.port); e != 0) {
    std::fprintf(stderr, "sim: sending to %s:%u failed: %s\n", FormatIpv4(o.address).c_str(),
                 static_cast<unsigned>(o.port), std::strerror(e));
  }
}

}  // namespace nw::sim
