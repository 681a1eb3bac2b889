// Modules played on the loopback adapter by one socket in a thread of its own: each keeps a
// 42-byte block, answers reads, writes and resets by broadcast, and can be told to misbehave.
// Every request it hears is kept for the test to look at.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "loopback.h"
#include "protocol/packet.h"

namespace nw::test {

using Block = std::array<std::uint8_t, kParamsSize>;

struct FakeBehaviour {
  int silentSends = 0;                       // the first this many requests go unanswered
  bool silent = false;                       // no answer at all
  std::optional<std::size_t> readSize{};     // read answers cut to this many bytes
  std::optional<std::uint8_t> readLength{};  // read answers carry this length byte
  bool badEcho = false;                      // the write's echo differs in its last byte
  bool keepsOtherBlock = false;  // echoes the write right but keeps its last byte altered
  bool resetSilent = false;      // a reset is never answered
};

// One answer: its bytes and how long after the request it leaves.
struct Scheduled {
  std::chrono::milliseconds delay{0};
  std::vector<std::uint8_t> bytes;
};

// What a module sends for the nth request (1-based) it heard; replaces the usual answers.
using Script = std::function<std::vector<Scheduled>(const ModulePacket& request, int nth)>;

inline ModulePacket ReplyFrom(const MacAddress& mac, std::uint8_t code) {
  ModulePacket p;
  std::copy_n(PACKET_MAGIC, sizeof PACKET_MAGIC, p.bytes.begin());
  p.bytes[offset::kCommand] = code;
  std::copy(mac.begin(), mac.end(), p.bytes.begin() + offset::kMac);
  return p;
}

inline std::vector<std::uint8_t> Bytes(const ModulePacket& p, std::size_t size = kPacketSize) {
  return std::vector<std::uint8_t>(p.bytes.begin(), p.bytes.begin() + size);
}

inline Block BlockIn(const ModulePacket& p) {
  Block b;
  std::copy_n(p.bytes.begin() + offset::kBody, kParamsSize, b.begin());
  return b;
}

class FakeModules {
 public:
  FakeModules() : replyPort_(FreeLoopbackPort()) {}
  ~FakeModules() { Stop(); }

  std::uint16_t port() const { return peer_.port(); }     // where the modules listen
  std::uint16_t replyPort() const { return replyPort_; }  // where they answer
  void Add(const MacAddress& mac, const Block& block, FakeBehaviour behaviour = {},
           Script script = nullptr) {
    modules_[mac] = Module{block, behaviour, std::move(script), {}};
  }
  void Start() {
    thread_ = std::thread([this] { Serve(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::vector<ModulePacket> Requests(const MacAddress& mac) const {
    std::lock_guard lock(mutex_);
    const auto it = modules_.find(mac);
    return it == modules_.end() ? std::vector<ModulePacket>{} : it->second.heard;
  }
  std::vector<std::uint8_t> Commands(const MacAddress& mac) const {
    std::vector<std::uint8_t> commands;
    for (const ModulePacket& p : Requests(mac)) commands.push_back(p.command());
    return commands;
  }
  Block BlockOf(const MacAddress& mac) const {
    std::lock_guard lock(mutex_);
    return modules_.at(mac).block;
  }
  // Sends any datagram to the reply port now (foreign datagrams, answers from elsewhere).
  void SendNow(const std::vector<std::uint8_t>& bytes) {
    peer_.Broadcast(bytes.data(), bytes.size(), replyPort_);
  }

 private:
  struct Module {
    Block block{};
    FakeBehaviour behaviour;
    Script script;
    std::vector<ModulePacket> heard;
  };
  using Clock = std::chrono::steady_clock;

  void Serve() {
    std::multimap<Clock::time_point, std::vector<std::uint8_t>> due;
    while (!stop_) {
      while (!due.empty() && due.begin()->first <= Clock::now()) {
        SendNow(due.begin()->second);
        due.erase(due.begin());
      }
      const auto d = peer_.Receive(std::chrono::milliseconds(2));
      if (!d || !HasMagic(d->packet) || (d->packet.command() & REPLY_BIT) != 0) continue;
      for (Scheduled& s : Answer(d->packet)) {
        due.emplace(Clock::now() + s.delay, std::move(s.bytes));
      }
    }
  }

  std::vector<Scheduled> Answer(const ModulePacket& request) {
    std::lock_guard lock(mutex_);
    const auto it = modules_.find(request.mac());
    if (it == modules_.end()) return {};
    Module& m = it->second;
    m.heard.push_back(request);
    const int nth = static_cast<int>(m.heard.size());
    if (m.script) return m.script(request, nth);
    if (m.behaviour.silent || nth <= m.behaviour.silentSends) return {};
    return {Scheduled{{}, Usual(m, request)}};
  }

  static std::vector<std::uint8_t> Usual(Module& m, const ModulePacket& request) {
    const MacAddress mac = request.mac();
    const FakeBehaviour& b = m.behaviour;
    switch (request.command()) {
      case CMD_GET_CONFIG: {
        ModulePacket p = ReplyFrom(mac, CMD_GET_CONFIG | REPLY_BIT);
        p.bytes[offset::kLength] = b.readLength.value_or(kParamsSize);
        std::copy(m.block.begin(), m.block.end(), p.bytes.begin() + offset::kBody);
        return Bytes(p, b.readSize.value_or(kPacketSize));
      }
      case CMD_SET_CONFIG: {
        const Block received = BlockIn(request);
        m.block = received;
        if (b.keepsOtherBlock) m.block.back() ^= 0x5A;
        ModulePacket p = ReplyFrom(mac, CMD_SET_CONFIG | REPLY_BIT);
        p.bytes[offset::kLength] = kParamsSize;
        std::copy(received.begin(), received.end(), p.bytes.begin() + offset::kBody);
        if (b.badEcho) p.bytes[offset::kBody + kParamsSize - 1] ^= 0x5A;
        return Bytes(p);
      }
      case CMD_RESET:
        if (b.resetSilent) return {};
        return Bytes(ReplyFrom(mac, CMD_RESET | REPLY_BIT));
      default:
        return {};
    }
  }

  LoopbackPeer peer_;
  const std::uint16_t replyPort_;
  mutable std::mutex mutex_;
  std::map<MacAddress, Module> modules_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace nw::test
