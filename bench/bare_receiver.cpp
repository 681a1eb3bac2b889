// bare_receiver: the baseline consumer. Binds like the tool's exchange socket (the device,
// 0.0.0.0:local port, the same receive buffer request), broadcasts one search request, then
// counts search answers until four seconds pass without a datagram.
//
//   bare_receiver --device IF --local-port L --device-port P [--buffer BYTES] [--silence-ms MS]
//
// Prints one report line:
//   received=... granted=... dropped=... last_rx_ns=... done_ns=... cpu_s=... maxrss_kb=...
// `dropped` is the kernel's count of datagrams the socket's full buffer turned away.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench_socket.h"
#include "bench_support.h"
#include "protocol/packet.h"

namespace nw::bench {
namespace {

constexpr unsigned kBatch = 64;

struct Counts {
  long long received = 0;
  long long dropped = 0;  // SO_RXQ_OVFL: the socket's running drop counter
  std::int64_t lastRxNs = 0;
};

// Reads every datagram already waiting. False on a receive error.
bool Drain(int fd, Counts& counts) {
  static ModulePacket slots[kBatch];
  static char control[kBatch][CMSG_SPACE(sizeof(std::uint32_t))];
  for (;;) {
    iovec iov[kBatch];
    mmsghdr msgs[kBatch] = {};
    for (unsigned i = 0; i < kBatch; ++i) {
      iov[i] = {slots[i].bytes.data(), kPacketSize};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
      msgs[i].msg_hdr.msg_control = control[i];
      msgs[i].msg_hdr.msg_controllen = sizeof control[i];
    }
    const int got = ::recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    counts.lastRxNs = MonotonicNs();
    for (int i = 0; i < got; ++i) {
      if (IsReply(slots[i], CMD_SEARCH | REPLY_BIT)) ++counts.received;
      for (cmsghdr* c = CMSG_FIRSTHDR(&msgs[i].msg_hdr); c != nullptr;
           c = CMSG_NXTHDR(&msgs[i].msg_hdr, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
          std::uint32_t d = 0;
          std::memcpy(&d, CMSG_DATA(c), sizeof d);
          counts.dropped = d;
        }
      }
    }
    if (static_cast<unsigned>(got) < kBatch) return true;
  }
}

int Run(const Options& o) {
  bool ok = true;
  const std::string device = o.Text("device").value_or("");
  const long long local = o.Number("local-port", 0, ok);
  const long long remote = o.Number("device-port", 0, ok);
  const long long buffer = o.Number("buffer", 4 << 20, ok);
  const long long silenceMs = o.Number("silence-ms", 4000, ok);
  if (!ok || device.empty() || local <= 0 || local > 65535 || remote <= 0 || remote > 65535) {
    std::fprintf(stderr,
                 "usage: bare_receiver --device IF --local-port 1-65535 --device-port 1-65535 "
                 "[--buffer BYTES] [--silence-ms MS]\n");
    return 2;
  }
  BoundSocket s =
      OpenBoundSocket(device, static_cast<std::uint16_t>(local), static_cast<int>(buffer));
  if (s.fd < 0) {
    std::printf("FAILED: %s\n", s.error.c_str());
    return 1;
  }
  const int on = 1;
  ::setsockopt(s.fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
  const ModulePacket request = BuildRequest(CMD_SEARCH);
  if (const int error = SendBroadcast(s.fd, request.bytes.data(), kPacketSize,
                                      static_cast<std::uint16_t>(remote));
      error != 0) {
    std::printf("FAILED: sendto: %s\n", std::strerror(error));
    return 1;
  }
  Counts counts;
  std::int64_t quietSince = MonotonicNs();
  for (;;) {
    const std::int64_t left = silenceMs - (MonotonicNs() - quietSince) / 1'000'000;
    if (left <= 0) break;
    pollfd p{s.fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    if (!Drain(s.fd, counts)) {
      std::printf("FAILED: recvmmsg: %s\n", std::strerror(errno));
      return 1;
    }
    quietSince = MonotonicNs();
  }
  const std::int64_t doneNs = MonotonicNs();
  ::close(s.fd);
  const ProcessUsage usage = SelfUsage();
  ReportLine()
      .Add("received", counts.received)
      .Add("granted", static_cast<long long>(s.receiveBufferGranted))
      .Add("dropped", counts.dropped)
      .Add("last_rx_ns", static_cast<long long>(counts.lastRxNs))
      .Add("done_ns", static_cast<long long>(doneNs))
      .Add("cpu_s", usage.cpuSeconds)
      .Add("maxrss_kb", static_cast<long long>(usage.maxRssKb))
      .Print();
  return 0;
}

}  // namespace
}  // namespace nw::bench

int main(int argc, char** argv) {
  nw::bench::Options options;
  std::string error;
  if (!options.Parse(argc, argv, error)) {
    std::fprintf(stderr, "bare_receiver: %s\n", error.c_str());
    return 2;
  }
  return nw::bench::Run(options);
}
