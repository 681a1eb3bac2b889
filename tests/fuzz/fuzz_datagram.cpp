// A received datagram, whatever its bytes, through recognition, the search-answer decoder and
// every reply handler, in both languages, and the resulting window changes applied.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "operations/addressed_commands.h"
#include "operations/search.h"
#include "protocol/packet.h"
#include "protocol/text_catalogue.h"
#include "support/fake_window.h"

namespace {

using nw::ModulePacket;

constexpr nw::MacAddress kRequestMac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

struct Handler {
  nw::Command command;
  nw::ReplyHandler handle;
};

const Handler kHandlers[] = {
    {nw::CMD_SEARCH, nw::OnSearchReply},
    {nw::CMD_GET_CONFIG, nw::OnReadReply},
    {nw::CMD_SET_CONFIG, nw::OnWriteReply},
    {nw::CMD_RESET, nw::OnResetReply},
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// A window that already lists the requested module, so a read reply can refresh its row.
void ListRequestedModule(nw::test::FakeWindow& window) {
  window.rows = {{"first", "10.0.0.1", "00:00:00:00:00:01"},
                 {"target", "10.0.0.2", nw::FormatMacText(kRequestMac)}};
  window.selectedRow = 1;
}

void HandleEverywhere(const ModulePacket& reply) {
  const nw::ModuleParams params{"NET MODULE", 1,    0xC0A80101, 0xFFFFFF00,
                                0xC0A80102,   1124, 0xC0A80103, 1124};
  for (const Handler& h : kHandlers) {
    const ModulePacket request = nw::BuildRequest(h.command, kRequestMac, &params);
    nw::WindowUpdates ui;
    const int result = h.handle(request, reply, ui);
    Check(result == nw::REPLY_DONE || result == nw::REPLY_IGNORED || result == nw::REPLY_ABORT);
    nw::test::FakeWindow window;
    ListRequestedModule(window);
    ui.ApplyTo(window);
    Check(window.rows.size() >= 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ModulePacket reply = ModulePacket::FromDatagram(data, size);
  const bool magic = nw::HasMagic(reply);
  Check(!nw::IsReply(reply, reply.command()) || magic);
  for (bool chinese : {false, true}) {
    nw::UseChinese = chinese;
    const nw::SearchAnswer answer = nw::DecodeSearchAnswer(reply);
    Check(answer.ip.size() < nw::kPacketSize && answer.name.size() < nw::kPacketSize);
    (void)nw::SearchAnswerRow(reply);
    HandleEverywhere(reply);
  }
  return 0;
}
