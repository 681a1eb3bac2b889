// The simulator at scale, over loopback: a thousand modules, requests to all of them at once,
// every 100th module silent. Each request gets exactly one answer from the module it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "protocol/udp_socket.h"
#include "sim_options.h"
#include "simulator.h"

namespace nw::sim {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr int kModules = 1000;
constexpr int kSilentEvery = 100;
// Generous room the kernel counts for one queued datagram of up to 280 bytes: a receive buffer
// of B bytes holds at least B / this many.
constexpr int kBytesPerQueuedDatagram = 2304;
// After this long without a datagram nothing more is coming (a guard, not a measurement).
constexpr int kQuietMs = 2000;

// The simulator running on its own thread, answering the requester directly.
class RunningSimulator {
 public:
  RunningSimulator() {
    std::string error;
    SimOptions o;
    o.modules = kModules;
    o.interface = "lo";
    o.port = 0;
    o.unicast = true;
    const auto silent =
        ParseFaultSwitch("every=" + std::to_string(kSilentEvery) + ":silent", error);
    o.faults.push_back(*silent);
    modules_ = MakeModules(o);
    simulator_ = std::make_unique<Simulator>(o, modules_);
    openError_ = simulator_->Open();
    if (!openError_) thread_ = std::thread([this] { simulator_->Run(stop_, stopForeign_); });
  }
  ~RunningSimulator() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

  const std::optional<std::string>& openError() const { return openError_; }
  std::uint16_t port() const { return simulator_->port(); }
  const std::vector<VirtualModule>& modules() const { return modules_; }

 private:
  std::vector<VirtualModule> modules_;
  std::unique_ptr<Simulator> simulator_;
  std::optional<std::string> openError_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stopForeign_{false};
  std::thread thread_;
};

struct Client {
  UdpSocket socket;
  int capacity = 0;  // datagrams its receive buffer surely holds

  Client() {
    socket.Open();
    socket.BindAddress(kLoopback, 0);
    capacity = socket.SetReceiveBuffer(8 << 20) / kBytesPerQueuedDatagram;
  }
  void Send(const ModulePacket& p, std::uint16_t port) {
    ASSERT_EQ(socket.SendTo(p.bytes.data(), p.bytes.size(), kLoopback, port), 0);
  }
  // Everything that arrives until `expected` datagrams are in and a short while after (so that
  // an extra answer shows), or until nothing more comes.
  std::vector<ReceivedDatagram> Collect(std::size_t expected) {
    std::vector<ReceivedDatagram> got;
    for (int waitMs = kQuietMs;;) {
      int error = 0;
      if (socket.Wait(waitMs, error) != WaitResult::kReadable) return got;
      socket.ReceivePending(got, 4096);
      if (got.size() >= expected) waitMs = 100;
    }
  }
};

using AnswerCount = std::map<MacAddress, int>;

// The modules that must answer (all but the silent ones) among `first`..`last` - 1.
AnswerCount Expected(const std::vector<VirtualModule>& modules, std::size_t first,
                     std::size_t last) {
  AnswerCount expected;
  for (std::size_t i = first; i < last; ++i) {
    if (!modules[i].faults().silent) expected[modules[i].mac()] = 1;
  }
  return expected;
}

void Count(const std::vector<ReceivedDatagram>& got, std::uint8_t code, AnswerCount& answers) {
  for (const ReceivedDatagram& d : got) {
    EXPECT_TRUE(IsReply(d.packet, code)) << "command byte " << int(d.packet.command());
    ++answers[d.packet.mac()];
  }
}

TEST(SimulatorBurst, EveryModuleAnswersItsOwnRequestOfABurst) {
  RunningSimulator sim;
  ASSERT_FALSE(sim.openError()) << *sim.openError();
  Client client;
  ASSERT_GT(client.capacity, 0);
  // As many requests at once as the answers surely fit in the receive buffer: the whole
  // thousand where net.core.rmem_max allows 2.2 MiB or more.
  const auto burst = static_cast<std::size_t>(std::min(kModules, client.capacity));
  const auto& modules = sim.modules();
  AnswerCount answers;
  AnswerCount expected;
  std::map<MacAddress, std::uint32_t> answeredIp;
  for (std::size_t first = 0; first < modules.size(); first += burst) {
    const std::size_t last = std::min(modules.size(), first + burst);
    for (std::size_t i = first; i < last; ++i) {
      client.Send(BuildRequest(CMD_GET_CONFIG, modules[i].mac()), sim.port());
    }
    const AnswerCount due = Expected(modules, first, last);
    expected.insert(due.begin(), due.end());
    const auto got = client.Collect(due.size());
    Count(got, CMD_GET_CONFIG | REPLY_BIT, answers);
    for (const ReceivedDatagram& d : got)
      answeredIp[d.packet.mac()] = DecodeModuleParams(d.packet).ip;
  }
  EXPECT_EQ(answers, expected);  // one answer from each module that is not silent, none else
  for (const VirtualModule& m : modules) {
    const auto ip = answeredIp.find(m.mac());
    if (ip != answeredIp.end()) {
      EXPECT_EQ(ip->second, m.config().ip);
    }
  }
}

TEST(SimulatorBurst, ASearchIsAnsweredByEveryModule) {
  RunningSimulator sim;
  ASSERT_FALSE(sim.openError()) << *sim.openError();
  Client client;
  if (client.capacity < kModules) {
    GTEST_SKIP() << "the receive buffer surely holds only " << client.capacity
                 << " answers; raise net.core.rmem_max (README) to run this";
  }
  client.Send(BuildRequest(CMD_SEARCH), sim.port());
  AnswerCount answers;
  Count(client.Collect(kModules - kModules / kSilentEvery), CMD_SEARCH | REPLY_BIT, answers);
  EXPECT_EQ(answers, Expected(sim.modules(), 0, sim.modules().size()));
}

}  // namespace
}  // namespace nw::sim
