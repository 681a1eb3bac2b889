// A received datagram, whatever its bytes, through recognition, the search-answer decoder, every
// reply handler (addressed to another module and to the sender itself) and the texts a window or
// the command line shows for it in both code pages. Each handler's verdict is checked against
// the rule it follows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "operations/addressed_commands.h"
#include "operations/search.h"
#include "protocol/codepage.h"
#include "protocol/packet.h"

namespace {

using nw::ModulePacket;
using nw::ReceivedDatagram;

constexpr nw::MacAddress kOtherMac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const nw::ModuleParams kParams{.name = "NET MODULE",
                               .mode = 1,
                               .ip = 0xC0A80101,
                               .mask = 0xFFFFFF00,
                               .gateway = 0xC0A80102,
                               .port = 1124,
                               .targetIp = 0xC0A80103,
                               .targetPort = 1124};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Well-formed UTF-8: lead bytes followed by the continuation bytes they announce.
bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80           ? 1
                               : (c >> 5) == 0x6  ? 2
                               : (c >> 4) == 0xE  ? 3
                               : (c >> 3) == 0x1E ? 4
                                                  : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool IsAnswer(const ModulePacket& request, const ModulePacket& reply, nw::Command command) {
  return reply.command() == (command | nw::REPLY_BIT) && reply.mac() == request.mac();
}

void SearchReply(const ModulePacket& reply) {
  const ModulePacket request = nw::BuildRequest(nw::CMD_SEARCH);
  std::vector<nw::FoundModule> found;
  const int result = nw::OnSearchReply(request, reply, found);
  const bool answer = reply.command() == (nw::CMD_SEARCH | nw::REPLY_BIT);
  Check(result == (answer ? nw::REPLY_DONE : nw::REPLY_IGNORED));
  Check(found.size() == (answer ? 1u : 0u));
  if (!answer) return;
  const nw::SearchAnswer decoded = nw::DecodeSearchAnswer(reply);
  Check(found[0].mac == reply.mac() && found[0].ip == decoded.ip && found[0].name == decoded.name);
}

void ReadReply(const ModulePacket& request, const ReceivedDatagram& reply) {
  nw::ReadAnswer answer;
  const int result = nw::OnReadReply(request, reply, answer);
  if (!IsAnswer(request, reply.packet, nw::CMD_GET_CONFIG)) {
    Check(result == nw::REPLY_IGNORED && !answer.config && !answer.failed);
    return;
  }
  const bool whole =
      reply.packet.length() == nw::kParamsSize && reply.size >= nw::offset::kBody + nw::kParamsSize;
  Check(result == (whole ? nw::REPLY_DONE : nw::REPLY_ABORT));
  Check(answer.failed == !whole && answer.config.has_value() == whole);
  if (!whole) return;
  Check(answer.config->block == nw::ParamsBlockOf(reply.packet));
  Check(answer.config->params == nw::DecodeModuleParams(reply.packet));
  Check(answer.config->params.name.size() <= nw::kNameSize);
  Check(nw::IsWorkModeIndex(answer.config->params.mode));
}

void WriteReply(const ModulePacket& request, const ModulePacket& reply) {
  bool echoed = false;
  const int result = nw::OnWriteReply(request, reply, echoed);
  if (!IsAnswer(request, reply, nw::CMD_SET_CONFIG)) {
    Check(result == nw::REPLY_IGNORED && !echoed);
    return;
  }
  const bool same = nw::ParamsBlockOf(reply) == nw::ParamsBlockOf(request);
  Check(echoed == same && result == (same ? nw::REPLY_DONE : nw::REPLY_ABORT));
}

void ResetReply(const ModulePacket& request, const ModulePacket& reply) {
  const int result = nw::OnResetReply(request, reply);
  Check(result == (IsAnswer(request, reply, nw::CMD_RESET) ? nw::REPLY_DONE : nw::REPLY_ABORT));
}

// The addressed handlers, for a request to another module and to the module that sent this.
void AddressedReplies(const ReceivedDatagram& reply) {
  for (const nw::MacAddress& mac : {kOtherMac, reply.packet.mac()}) {
    ReadReply(nw::BuildRequest(nw::CMD_GET_CONFIG, mac), reply);
    WriteReply(nw::BuildRequest(nw::CMD_SET_CONFIG, mac, &kParams), reply.packet);
    ResetReply(nw::BuildRequest(nw::CMD_RESET, mac), reply.packet);
  }
}

// A search answer's texts as a row shows them: well-formed UTF-8 in either code page, and a
// Windows-1252 text without replacement characters encodes back to the module's bytes.
void ShownTexts(const ModulePacket& reply) {
  const nw::SearchAnswer answer = nw::DecodeSearchAnswer(reply);
  Check(answer.ip.size() < nw::kPacketSize && answer.name.size() < nw::kPacketSize);
  Check(answer.ip.find('\0') == std::string::npos && answer.name.find('\0') == std::string::npos);
  for (const std::string& bytes : {answer.ip, answer.name}) {
    for (const nw::CodePage page : {nw::CodePage::kWindows1252, nw::CodePage::kGbk}) {
      const std::string shown = nw::ModuleBytesToUtf8(bytes, page);
      Check(IsUtf8(shown));
      Check(bytes.empty() == shown.empty());
      if (page == nw::CodePage::kWindows1252 && shown.find("\xEF\xBF\xBD") == std::string::npos) {
        Check(nw::Utf8ToModuleBytes(shown, page) == bytes);
      }
    }
  }
  const std::string mac = nw::FormatMacText(reply.mac());
  Check(nw::ParseMacText(mac) == reply.mac());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReceivedDatagram reply;
  reply.packet = ModulePacket::FromDatagram(data, size);
  reply.size = size;
  reply.truncated = size > nw::kPacketSize;
  const bool magic = nw::HasMagic(reply.packet);
  // The magic is the text before the first NUL, exactly; a short datagram reads zero-padded.
  const bool expected = std::equal(nw::PACKET_MAGIC, nw::PACKET_MAGIC + sizeof nw::PACKET_MAGIC,
                                   reply.packet.bytes.begin());
  Check(magic == expected);
  for (const std::uint8_t code : {0x82, 0x84}) {
    Check(nw::IsReply(reply.packet, code) == (magic && reply.packet.command() == code));
  }
  SearchReply(reply.packet);
  AddressedReplies(reply);
  ShownTexts(reply.packet);
  return 0;
}
