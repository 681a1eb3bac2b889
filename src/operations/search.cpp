#include "search.h"

#include "protocol/codepage.h"
#include "protocol/status_report.h"
#include "protocol/text_catalogue.h"

namespace nw {

ModuleRow SearchAnswerRow(const ModulePacket& reply) {
  const SearchAnswer answer = DecodeSearchAnswer(reply);
  return {ModuleBytesToUtf8(answer.name), ModuleBytesToUtf8(answer.ip), FormatMacText(reply.mac())};
}

void OnSearch(ExchangeContext& c) {
  MainWindow& w = c.window();
  if (c.busy()) return;
  ReportStatus(w, "");
  if (!CheckCommPorts(c)) return;
  w.ClearModuleRows();
  w.EnableControl(IDC_SEARCH_MODULE, false);
  w.EnableControl(IDC_ADAPTER, false);
  if (OpenExchangeSocket(c) != 0) {
    w.EnableControl(IDC_SEARCH_MODULE, true);
    w.EnableControl(IDC_ADAPTER, true);
    return;
  }
  ReportStatus(w, Text(TextId::Searching));
  c.request = BuildRequest(CMD_SEARCH);
  StartExchange(c, OnSearchReply, IDC_SEARCH_MODULE);
}

int OnSearchReply(const ModulePacket& /*request*/, const ModulePacket& reply, WindowUpdates& ui) {
  if (reply.command() != (CMD_SEARCH | REPLY_BIT)) return REPLY_IGNORED;
  ui.AppendRow(SearchAnswerRow(reply));
  return REPLY_DONE;
}

}  // namespace nw
