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
  bool keepsOtherBlock = false;        // echoes the write right but keeps its last byte altered
  bool resetSilent = false;            // a reset is never answered
  std::chrono::milliseconds delay{0};  // every answer leaves this long after its request
  bool readsAnsweredTwice = false;     // each read draws two alike answers
  // Before answering its second read, the module sends its first read answer once more.
  bool repeatsFirstReadAnswer = false;
  int writesLost = 0;          // the first this many writes are neither taken nor echoed
  bool echoesNoWrite = false;  // writes are taken, never echoed
  std::optional<std::uint8_t> echoLength{};  // write echoes carry this length byte
  std::optional<std::size_t> echoSize{};     // write echoes cut to this many bytes
  // A second module with the same MAC: it answers reads with this block, this much later, from the
  // modules' socket or from a socket of its own.
  std::optional<std::array<std::uint8_t, kParamsSize>> twinBlock{};
  std::chrono::milliseconds twinDelay{0};
  bool twinFromOwnSocket = false;
};

// One answer: its bytes, how long after the request it leaves, and from which socket.
struct Scheduled {
  std::chrono::milliseconds delay{0};
  std::vector<std::uint8_t> bytes;
  bool fromTwin = false;  // from a second socket: another sender address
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

// The MAC most tests play their one module as, and the commands a module hears.
inline constexpr MacAddress kModuleMac{2, 0, 0, 0, 0, 1};
inline constexpr std::uint8_t R = CMD_GET_CONFIG;
inline constexpr std::uint8_t W = CMD_SET_CONFIG;
inline constexpr std::uint8_t X = CMD_RESET;

// A module's block: "Pump" with bytes after its NUL, the given work-mode byte, 192.168.1.101/24,
// gateway .1, port 8000, target 192.168.1.10:9000.
inline Block ModuleBlock(std::uint8_t modeByte = 0) {
  const Block b = {'P', 'u', 'm', 'p', 0, 'j', 'u',  'n',      'k', 0,   0, 0,   0,    0,
                   0,   0,   0,   0,   0, 0,   0,    modeByte, 192, 168, 1, 101, 255,  255,
                   255, 0,   192, 168, 1, 1,   0x40, 0x1F,     192, 168, 1, 10,  0x28, 0x23};
  return b;
}

// The block of a second module that answers as the same MAC: another IP.
inline Block TwinBlock() {
  Block b = ModuleBlock();
  b[25] = 200;  // 192.168.1.200
  return b;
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
    modules_[mac] = Module{block, behaviour, std::move(script), {}, {}, 0, 0};
  }
  // Every module answers a search (sent to any MAC) with its IP as text and its name.
  void AnswerSearches() { answerSearches_ = true; }
  void SetBlock(const MacAddress& mac, const Block& block) {
    std::lock_guard lock(mutex_);
    modules_.at(mac).block = block;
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
  void SendNow(const std::vector<std::uint8_t>& bytes, bool fromTwin = false) {
    (fromTwin ? twin_ : peer_).Broadcast(bytes.data(), bytes.size(), replyPort_);
  }

 private:
  struct Module {
    Block block{};
    FakeBehaviour behaviour;
    Script script;
    std::vector<ModulePacket> heard;
    std::vector<std::uint8_t> firstReadAnswer;
    int reads = 0;
    int writes = 0;
  };
  using Clock = std::chrono::steady_clock;

  void Serve() {
    std::multimap<Clock::time_point, Scheduled> due;
    while (!stop_) {
      while (!due.empty() && due.begin()->first <= Clock::now()) {
        SendNow(due.begin()->second.bytes, due.begin()->second.fromTwin);
        due.erase(due.begin());
      }
      const auto d = peer_.Receive(std::chrono::milliseconds(2));
      if (!d || !HasMagic(d->packet) || (d->packet.command() & REPLY_BIT) != 0) continue;
      for (Scheduled& s : Answer(d->packet)) {
        due.emplace(Clock::now() + s.delay, std::move(s));
      }
    }
  }

  std::vector<Scheduled> Answer(const ModulePacket& request) {
    std::lock_guard lock(mutex_);
    if (request.command() == CMD_SEARCH && answerSearches_) return SearchAnswers();
    const auto it = modules_.find(request.mac());
    if (it == modules_.end()) return {};
    Module& m = it->second;
    m.heard.push_back(request);
    const int nth = static_cast<int>(m.heard.size());
    if (m.script) return m.script(request, nth);
    if (m.behaviour.silent || nth <= m.behaviour.silentSends) return {};
    std::vector<Scheduled> out;
    for (std::vector<std::uint8_t>& bytes : Usual(m, request)) {
      out.push_back({m.behaviour.delay, std::move(bytes)});
    }
    const FakeBehaviour& b = m.behaviour;
    if (request.command() == CMD_GET_CONFIG && b.twinBlock) {
      ModulePacket p = ReplyFrom(request.mac(), CMD_GET_CONFIG | REPLY_BIT);
      p.bytes[offset::kLength] = kParamsSize;
      std::copy(b.twinBlock->begin(), b.twinBlock->end(), p.bytes.begin() + offset::kBody);
      out.push_back({b.delay + b.twinDelay, Bytes(p), b.twinFromOwnSocket});
    }
    return out;
  }

  std::vector<Scheduled> SearchAnswers() const {
    std::vector<Scheduled> out;
    for (const auto& [mac, m] : modules_) {
      ModulePacket p = ReplyFrom(mac, CMD_SEARCH | REPLY_BIT);
      const std::string ip = FormatIpv4(DecodeModuleParams(WithBlock(m.block)).ip);
      std::copy(ip.begin(), ip.end(), p.bytes.begin() + offset::kBody);
      const auto name = m.block.begin();
      std::copy(name, std::find(name, name + kNameSize, 0),
                p.bytes.begin() + offset::kBody + ip.size() + 1);
      out.push_back({std::chrono::milliseconds(0), Bytes(p)});
    }
    return out;
  }

  static ModulePacket WithBlock(const Block& block) {
    ModulePacket p;
    std::copy(block.begin(), block.end(), p.bytes.begin() + offset::kBody);
    return p;
  }

  static ModulePacket ReadAnswer(const Module& m, const MacAddress& mac) {
    ModulePacket p = ReplyFrom(mac, CMD_GET_CONFIG | REPLY_BIT);
    p.bytes[offset::kLength] = m.behaviour.readLength.value_or(kParamsSize);
    std::copy(m.block.begin(), m.block.end(), p.bytes.begin() + offset::kBody);
    return p;
  }

  static std::vector<std::vector<std::uint8_t>> Usual(Module& m, const ModulePacket& request) {
    const MacAddress mac = request.mac();
    const FakeBehaviour& b = m.behaviour;
    switch (request.command()) {
      case CMD_GET_CONFIG: {
        std::vector<std::vector<std::uint8_t>> out;
        if (++m.reads == 2 && b.repeatsFirstReadAnswer) out.push_back(m.firstReadAnswer);
        out.push_back(Bytes(ReadAnswer(m, mac), b.readSize.value_or(kPacketSize)));
        if (m.reads == 1) m.firstReadAnswer = out.back();
        if (b.readsAnsweredTwice) out.push_back(out.back());
        return out;
      }
      case CMD_SET_CONFIG: {
        if (++m.writes <= b.writesLost) return {};
        const Block received = BlockIn(request);
        m.block = received;
        if (b.keepsOtherBlock) m.block.back() ^= 0x5A;
        if (b.echoesNoWrite) return {};
        ModulePacket p = ReplyFrom(mac, CMD_SET_CONFIG | REPLY_BIT);
        p.bytes[offset::kLength] = b.echoLength.value_or(kParamsSize);
        std::copy(received.begin(), received.end(), p.bytes.begin() + offset::kBody);
        if (b.badEcho) p.bytes[offset::kBody + kParamsSize - 1] ^= 0x5A;
        return {Bytes(p, b.echoSize.value_or(kPacketSize))};
      }
      case CMD_RESET:
        if (b.resetSilent) return {};
        return {Bytes(ReplyFrom(mac, CMD_RESET | REPLY_BIT))};
      default:
        return {};
    }
  }

  LoopbackPeer peer_;
  LoopbackPeer twin_;  // sends only: a second sender address
  const std::uint16_t replyPort_;
  mutable std::mutex mutex_;
  std::map<MacAddress, Module> modules_;
  std::atomic<bool> stop_{false};
  bool answerSearches_ = false;
  std::thread thread_;
};

}  // namespace nw::test
