// burst_sender: plays a LAN full of modules. Waits for one search request on the modules' port,
// then broadcasts a burst of distinct search answers to the requester's port.
//
//   burst_sender --device IF --port P --count N [--rate PER_SECOND] [--wait-ms MS]
//                [--path raw|udp]
//
// --path raw (the default) writes whole Ethernet frames to the device; --path udp sends through
// an ordinary UDP socket, which costs the sender the IP send path and a local copy of each
// broadcast.
//
// Prints "ready" once listening, then one report line:
//   sent=... rate=... first_ns=... last_ns=... [error=...]
// (monotonic nanoseconds, comparable with the consumers' own figures).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench_socket.h"
#include "bench_support.h"
#include "burst_answers.h"
#include "paced_send.h"
#include "raw_frames.h"

namespace nw::bench {
namespace {

struct Settings {
  std::string device;
  std::uint16_t port = 0;
  std::uint32_t count = 0;
  std::uint64_t rate = 0;
  int waitMs = 30000;
  bool raw = true;
};

bool ReadSettings(int argc, char** argv, Settings& s) {
  Options o;
  std::string error;
  if (!o.Parse(argc, argv, error)) {
    std::fprintf(stderr, "burst_sender: %s\n", error.c_str());
    return false;
  }
  bool ok = true;
  s.device = o.Text("device").value_or("");
  const long long port = o.Number("port", 0, ok);
  const long long count = o.Number("count", 0, ok);
  const long long rate = o.Number("rate", 0, ok);
  s.waitMs = static_cast<int>(o.Number("wait-ms", s.waitMs, ok));
  const std::string path = o.Text("path").value_or("raw");
  s.raw = path == "raw";
  ok = ok && (path == "raw" || path == "udp");
  if (!ok || s.device.empty() || port <= 0 || port > 65535 || count <= 0 || count > 16777216 ||
      rate < 0) {
    std::fprintf(stderr,
                 "usage: burst_sender --device IF --port 1-65535 --count 1-16777216 "
                 "[--rate PER_SECOND, 0 unpaced] [--wait-ms MS] [--path raw|udp]\n");
    return false;
  }
  s.port = static_cast<std::uint16_t>(port);
  s.count = static_cast<std::uint32_t>(count);
  s.rate = static_cast<std::uint64_t>(rate);
  return true;
}

// Waits for a search request; returns the requester's port, or 0 when none came in time.
std::uint16_t AwaitRequest(int fd, int waitMs) {
  const std::int64_t deadline = MonotonicNs() + static_cast<std::int64_t>(waitMs) * 1'000'000;
  for (;;) {
    const std::int64_t left = (deadline - MonotonicNs()) / 1'000'000;
    if (left <= 0) return 0;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ModulePacket request;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(fd, request.bytes.data(), kPacketSize, 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    if (got > 0 && IsReply(request, CMD_SEARCH)) return ntohs(from.sin_port);
  }
}

// Sends the burst the chosen way: whole frames on the device, or datagrams on the UDP socket.
SendResult Burst(const Settings& s, int udpFd, const std::vector<ModulePacket>& answers,
                 std::uint16_t requester, std::string& error) {
  if (!s.raw) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(requester);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const Items items{answers.front().bytes.data(), sizeof(ModulePacket), answers.size()};
    return SendBurst(udpFd, items, reinterpret_cast<const sockaddr*>(&to), sizeof to, s.rate);
  }
  RawSocket raw = OpenRawSocket(s.device, s.port);
  if (raw.fd < 0) {
    error = raw.error;
    return {};
  }
  const std::vector<std::uint8_t> frames = BroadcastFrames(answers, raw.source, requester);
  const SendResult r = SendBurst(raw.fd, {frames.data(), kFrameSize, answers.size()},
                                 reinterpret_cast<const sockaddr*>(&raw.to), sizeof raw.to, s.rate);
  ::close(raw.fd);
  return r;
}

int Run(const Settings& s) {
  static_assert(sizeof(ModulePacket) == kPacketSize, "answers lie back to back");
  const std::vector<ModulePacket> answers = BurstAnswers(s.count);
  BoundSocket socket = OpenBoundSocket(s.device, s.port, 0);
  if (socket.fd < 0) {
    std::printf("FAILED: %s\n", socket.error.c_str());
    return 1;
  }
  const int bigQueue = 4 << 20;
  ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDBUF, &bigQueue, sizeof bigQueue);
  std::printf("ready port=%u device=%s\n", s.port, s.device.c_str());
  std::fflush(stdout);

  const std::uint16_t requester = AwaitRequest(socket.fd, s.waitMs);
  if (requester == 0) {
    std::printf("FAILED: no search request within %d ms\n", s.waitMs);
    ::close(socket.fd);
    return 1;
  }
  std::string error;
  const SendResult r = Burst(s, socket.fd, answers, requester, error);
  ::close(socket.fd);
  if (!error.empty()) {
    std::printf("FAILED: %s\n", error.c_str());
    return 1;
  }
  ReportLine line;
  line.Add("sent", static_cast<long long>(r.sent))
      .Add("rate", r.Rate())
      .Add("first_ns", static_cast<long long>(r.firstNs))
      .Add("last_ns", static_cast<long long>(r.lastNs))
      .Add("path", std::string(s.raw ? "raw" : "udp"));
  if (r.error != 0) line.Add("errno", static_cast<long long>(r.error));
  line.Print();
  return r.error == 0 ? 0 : 1;
}

}  // namespace
}  // namespace nw::bench

int main(int argc, char** argv) {
  nw::bench::Settings settings;
  if (!nw::bench::ReadSettings(argc, argv, settings)) return 2;
  return nw::bench::Run(settings);
}
