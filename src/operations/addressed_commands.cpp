#include "addressed_commands.h"

#include <algorithm>

#include "protocol/codepage.h"
#include "protocol/status_report.h"
#include "protocol/text_catalogue.h"

namespace nw {
namespace {

MacAddress SelectedMac(MainWindow& w, int row) { return ParseMacText(w.GetModuleRow(row).mac); }

// Disables the operation's control and the adapter list and opens the socket; on failure puts
// both back. True when the exchange can start.
bool PrepareExchange(ExchangeContext& c, ControlId control) {
  MainWindow& w = c.window();
  w.EnableControl(control, false);
  w.EnableControl(IDC_ADAPTER, false);
  if (OpenExchangeSocket(c) == 0) return true;
  w.EnableControl(control, true);
  w.EnableControl(IDC_ADAPTER, true);
  return false;
}

// Port check, cleared Status line, then the selection prompt when no row is selected.
// The selected row, or -1 when the command must not go on.
int CheckBeforeCommand(ExchangeContext& c) {
  MainWindow& w = c.window();
  if (c.busy()) return -1;
  if (!CheckCommPorts(c)) return -1;
  ReportStatus(w, "");
  const int row = w.SelectedModuleRow();
  if (row < 0) w.ShowMessageBox(Text(TextId::SelectModulePrompt));
  return row;
}

bool IsAnswerTo(const ModulePacket& request, const ModulePacket& reply, Command command) {
  return reply.command() == (command | REPLY_BIT) && SameMac(request, reply);
}

}  // namespace

void OnReadConfig(ExchangeContext& c) {
  MainWindow& w = c.window();
  const int row = w.SelectedModuleRow();
  if (row < 0 || c.busy()) return;
  if (!CheckCommPorts(c)) return;
  ReportStatus(w, "");
  if (!PrepareExchange(c, IDC_MODULE_LIST)) return;
  c.request = BuildRequest(CMD_GET_CONFIG, SelectedMac(w, row));
  StartExchange(c, OnReadReply, IDC_MODULE_LIST);
}

void OnWriteConfig(ExchangeContext& c) {
  const int row = CheckBeforeCommand(c);
  if (row < 0) return;
  MainWindow& w = c.window();
  ModuleParams form;
  // A box that does not read stops the write: nothing the user did not type is ever sent.
  if (!w.ReadParameterForm(form)) return;
  if (!PrepareExchange(c, IDC_SET_MODULE)) return;
  c.request = BuildRequest(CMD_SET_CONFIG, SelectedMac(w, row), &form);
  StartExchange(c, OnWriteReply, IDC_SET_MODULE);
}

void OnResetModule(ExchangeContext& c) {
  const int row = CheckBeforeCommand(c);
  if (row < 0) return;
  if (!PrepareExchange(c, IDC_RESET_MODULE)) return;
  c.request = BuildRequest(CMD_RESET, SelectedMac(c.window(), row));
  StartExchange(c, OnResetReply, IDC_RESET_MODULE);
}

int OnReadReply(const ModulePacket& request, const ModulePacket& reply, WindowUpdates& ui) {
  if (!IsAnswerTo(request, reply, CMD_GET_CONFIG)) return REPLY_IGNORED;
  if (reply.length() != kParamsSize) {
    ui.Report(Text(TextId::ReadFailed));
    return REPLY_ABORT;
  }
  const ModuleParams params = DecodeModuleParams(reply);
  // The form and the row change on the UI thread, so a save there never sees half a read.
  ui.Run([params, reply](MainWindow& w) {
    w.WriteParameterForm(params);
    RefreshModuleRow(w, reply);
  });
  ui.Report(Text(TextId::ReadSucceeded));
  return REPLY_DONE;
}

int OnWriteReply(const ModulePacket& request, const ModulePacket& reply, WindowUpdates& ui) {
  if (!IsAnswerTo(request, reply, CMD_SET_CONFIG)) return REPLY_IGNORED;
  const auto first = request.bytes.begin() + offset::kBody;
  const bool echoed =
      std::equal(first, first + request.length(), reply.bytes.begin() + offset::kBody);
  ui.Report(Text(echoed ? TextId::WriteSucceeded : TextId::WriteFailed));
  return echoed ? REPLY_DONE : REPLY_ABORT;
}

int OnResetReply(const ModulePacket& request, const ModulePacket& reply, WindowUpdates& /*ui*/) {
  return IsAnswerTo(request, reply, CMD_RESET) ? REPLY_DONE : REPLY_ABORT;
}

void RefreshModuleRow(MainWindow& w, const ModulePacket& reply) {
  const MacAddress mac = reply.mac();
  for (int row = 0, n = w.ModuleRowCount(); row < n; ++row) {
    ModuleRow contents = w.GetModuleRow(row);
    if (ParseMacText(contents.mac) != mac) continue;
    const ModuleParams params = DecodeModuleParams(reply);
    contents.name = ModuleBytesToUtf8(params.name);
    contents.ip = FormatIpv4(params.moduleIp);
    w.SetModuleRow(row, contents);
    return;
  }
}

}  // namespace nw
