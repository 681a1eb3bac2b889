#include "main_dlg_presenter.h"

#include <utility>

#include "field_controls.h"
#include "host/settings.h"
#include "host/settings_place.h"
#include "operations/settings_commands.h"
#include "protocol/debug_trace.h"
#include "protocol/defaults.h"
#include "resource_ids.h"
#include "text/status_text.h"
#include "text/system_locale.h"

namespace nw {
namespace {

constexpr int kCommPortChars = 5;

struct Caption {
  int id;
  TextId text;
};
constexpr Caption kCaptions[] = {
    {IDC_SEARCH_MODULE, TextId::SearchModule},
    {IDC_SET_MODULE, TextId::SetModule},
    {IDC_RESET_MODULE, TextId::ResetModule},
    {IDC_SAVE_PARAMS, TextId::SaveParameter},
    {IDC_NETWORK_GROUP, TextId::NetworkParameterGroup},
    {IDC_OPERATION_GROUP, TextId::OperationGroup},
    {IDC_MODULE_LIST_GROUP, TextId::ModuleListGroup},
    {IDC_DOUBLE_CLICK_HINT, TextId::DoubleClickHint},
    {IDC_STATUS, TextId::StatusInitial},
    {IDC_ADAPTER_LABEL, TextId::AdapterLabel},
    {IDC_LOCAL_PORT_LABEL, TextId::LocalPortLabel},
    {IDC_DEVICE_PORT_LABEL, TextId::DevicePortLabel},
};

}  // namespace

MainDlgPresenter::MainDlgPresenter(DialogView& view, PresenterEnvironment environment)
    : view_(view),
      environment_(std::move(environment)),
      context_([&view](std::function<void()> task) { view.PostToUiThread(std::move(task)); },
               environment_.timing) {}

MainDlgPresenter::~MainDlgPresenter() { context_.Detach(); }

void MainDlgPresenter::Detach() { context_.Detach(); }

void MainDlgPresenter::OnInitDialog() {
  PushForm();
  DebugTrace("OnInitDialog.\n");
  if (const std::string about = Text(TextId::AboutMenuItem); !about.empty()) {
    view_.AddAboutMenuItem(about, IDM_ABOUTBOX);
  }
  language_ = environment_.chooseLanguage ? environment_.chooseLanguage() : SystemLanguage();
  codePage_ = environment_.chooseCodePage ? environment_.chooseCodePage(language_)
                                          : SystemCodePage(language_);
  view_.SetWindowIcon();
  const std::optional<std::string> directory =
      environment_.settingsDirectory ? environment_.settingsDirectory() : GetSettingsDirectory();
  bool unreadable = false;
  WriteParameterForm(directory ? LoadSettingsFile(*directory + kSettingsFileName, unreadable)
                               : DefaultSettings());
  view_.SetUpModuleList({Text(TextId::ColumnName), Text(TextId::ColumnIp), Text(TextId::ColumnMac)},
                        {115, 125, 131});
  for (int i = 0; i < 4; ++i) view_.SetWorkModeItemData(i, i);
  std::vector<std::string> entries;
  ListAdaptersAndChoose(context_, 0, &entries, environment_.adapters);
  view_.AddAdapterEntries(entries);
  DebugTrace("OnInitDialog end.\n");
  for (const int box : {IDC_LOCAL_PORT, IDC_DEVICE_PORT}) view_.LimitText(box, kCommPortChars);
  view_.SetControlText(IDC_LOCAL_PORT, std::to_string(kDefaultLocalPort));
  view_.SetControlText(IDC_DEVICE_PORT, std::to_string(kDefaultDevicePort));
  ApplyLanguage();
  // Never defaults in silence where the user's own file is: a save or a write would send them.
  if (unreadable) Report(Text(TextId::SettingsUnreadable));
  view_.FocusControl(IDC_SEARCH_MODULE);
}

void MainDlgPresenter::ApplyLanguage() {
  for (const Caption& c : kCaptions) view_.SetControlText(c.id, Text(c.text));
  for (const FieldControl& c : kFieldControls)
    view_.SetControlText(c.label, Text(FieldLabel(c.field)));
  view_.SetWindowCaption(Text(TextId::WindowCaption));
}

void MainDlgPresenter::Report(const std::string& message) {
  view_.SetControlText(IDC_STATUS, ComposeStatus(message, language_));
}

bool MainDlgPresenter::CheckPorts() {
  // A box that is not a port number at all reads as 0, which the check refuses.
  const std::uint16_t device = ReadPortNumber(view_.ControlText(IDC_DEVICE_PORT)).value_or(0);
  const std::uint16_t local = ReadPortNumber(view_.ControlText(IDC_LOCAL_PORT)).value_or(0);
  if (StoreCommPorts(context_, device, local)) return true;
  Report(Text(TextId::InvalidCommPort));
  return false;
}

bool MainDlgPresenter::RunExchange(int control, const std::function<Outcome()>& start) {
  // Disabling the focused control moves the focus away (to nowhere, or to the next control):
  // remember where it was, so that the keyboard finds it there again afterwards.
  const int focused = view_.FocusedControl();
  view_.EnableControl(control, false);
  view_.EnableControl(IDC_ADAPTER, false);
  focusAtStart_ = {focused, view_.FocusedControl()};
  const Outcome outcome = start();
  if (outcome.code == OutcomeCode::kStarted) return true;
  if (const std::optional<std::string> report = StartFailureReport(outcome, language_))
    Report(*report);
  view_.EnableControl(control, true);
  view_.EnableControl(IDC_ADAPTER, true);
  ReturnFocus();
  return false;
}

void MainDlgPresenter::EndExchange(int control, std::optional<std::string> report) {
  if (report) Report(*report);
  view_.EnableControl(control, true);
  view_.EnableControl(IDC_ADAPTER, true);
  ReturnFocus();
}

void MainDlgPresenter::ReturnFocus() {
  const FocusAtStart saved = std::exchange(focusAtStart_, {});
  const int now = view_.FocusedControl();
  if (saved.control == 0 || now == saved.control) return;
  if (now != saved.afterDisabling) return;  // the user has put it somewhere else meanwhile
  view_.RestoreFocus(saved.control);
}

void MainDlgPresenter::OnSearch() {
  if (context_.busy()) return;
  Report("");
  if (!CheckPorts()) return;
  view_.ClearModuleRows();
  SearchEvents events;
  events.found = [this](std::vector<FoundModule>&& found) { AppendFound(std::move(found)); };
  // Worked out on the exchange's worker: this thread only hands the marks to the view.
  events.subnet = AdapterSubnetOf(context_.adapter.ip, context_.adapterMask);
  events.conflicts = [this](std::vector<MarkedRow>&& marked) { view_.MarkModuleRows(marked); };
  events.done = [this](const Outcome& outcome) {
    EndExchange(IDC_SEARCH_MODULE,
                EndReport(Operation::kSearch, outcome, SearchEndedInSilence(outcome),
                          view_.ModuleRowCount() == 0, language_));
  };
  if (RunExchange(IDC_SEARCH_MODULE, [&] { return StartSearch(context_, std::move(events)); })) {
    Report(Text(TextId::Searching));
  }
}

void MainDlgPresenter::AppendFound(std::vector<FoundModule>&& found) {
  const CodePage page = NameCodePage();
  std::vector<ModuleRow> rows;
  rows.reserve(found.size());
  for (const FoundModule& m : found) {
    rows.push_back(
        {ModuleBytesToUtf8(m.name, page), ModuleBytesToUtf8(m.ip, page), FormatMacText(m.mac)});
  }
  view_.AppendModuleRows(std::move(rows));
}

std::string MainDlgPresenter::ModuleRowWarning(ConflictFlags flags) const {
  return ConflictText(flags, language_);
}

MacAddress MainDlgPresenter::SelectedMac(int row) const {
  return ParseMacText(view_.GetModuleRow(row).mac);
}

void MainDlgPresenter::OnReadConfig() {
  const int row = view_.SelectedModuleRow();
  if (row < 0 || context_.busy()) return;
  if (!CheckPorts()) return;
  Report("");
  RunExchange(IDC_MODULE_LIST, [&] {
    return StartRead(context_, SelectedMac(row),
                     [this](const ReadResult& result) { ApplyReadResult(result); });
  });
}

void MainDlgPresenter::ApplyReadResult(const ReadResult& result) {
  if (result.config) {
    WriteParameterForm(result.config->params);
    RefreshModuleRow(result.mac, result.config->params);
  }
  EndExchange(IDC_MODULE_LIST, EndReport(Operation::kRead, result.outcome, result.silence,
                                         view_.ModuleRowCount() == 0, language_));
}

void MainDlgPresenter::RefreshModuleRow(const MacAddress& mac, const ModuleParams& params) {
  for (int row = 0, n = view_.ModuleRowCount(); row < n; ++row) {
    ModuleRow contents = view_.GetModuleRow(row);
    if (ParseMacText(contents.mac) != mac) continue;
    contents.name = ModuleBytesToUtf8(params.name, NameCodePage());
    contents.ip = FormatIpv4(params.ip);
    view_.SetModuleRow(row, contents);
    return;
  }
}

// The start of a write and a reset: nothing while busy, the ports, the cleared Status line, then
// the selection prompt when no row is selected. The selected row, or -1 when it stops here.
int MainDlgPresenter::SelectedRowForCommand() {
  if (context_.busy()) return -1;
  if (!CheckPorts()) return -1;
  Report("");
  const int row = view_.SelectedModuleRow();
  if (row < 0) view_.ShowMessageBox(Text(TextId::SelectModulePrompt));
  return row;
}

void MainDlgPresenter::OnWriteConfig() {
  const int row = SelectedRowForCommand();
  if (row < 0) return;
  // A box that does not read stops the write: nothing the user did not type is ever sent.
  if (!ReadForm()) return;
  const ParamsBlock block = EncodeParamsBlock(FormParams(true));
  RunExchange(IDC_SET_MODULE, [&] {
    return StartWrite(context_, SelectedMac(row), block, [this](const WriteResult& result) {
      EndExchange(IDC_SET_MODULE, EndReport(Operation::kWrite, result.outcome, result.silence,
                                            view_.ModuleRowCount() == 0, language_));
    });
  });
}

void MainDlgPresenter::OnResetModule() {
  const int row = SelectedRowForCommand();
  if (row < 0) return;
  RunExchange(IDC_RESET_MODULE, [&] {
    return StartReset(context_, SelectedMac(row), [this](const ResetResult& result) {
      EndExchange(IDC_RESET_MODULE, EndReport(Operation::kReset, result.outcome, result.silence,
                                              view_.ModuleRowCount() == 0, language_));
    });
  });
}

void MainDlgPresenter::OnSaveParams() {
  Report("");
  const std::optional<std::string> directory =
      environment_.settingsDirectory ? environment_.settingsDirectory() : GetSettingsDirectory();
  if (!directory) {
    view_.ShowMessageBox(Text(TextId::SaveFailed));
    return;
  }
  if (!ReadForm()) return;  // the message has said why; nothing is saved
  if (SaveSettings(directory, FormParams(false)).code == OutcomeCode::kCompleted) {
    Report(Text(TextId::SaveSucceeded));
  } else {
    view_.ShowMessageBox(Text(TextId::SaveFailed));
  }
}

void MainDlgPresenter::OnAdapterChanged(int selection, int entryCount) {
  nw::OnAdapterChanged(context_, selection, entryCount, environment_.adapters);
}

int MainDlgPresenter::SelectAdapterByDevice(const std::string& device) {
  const auto adapters = environment_.adapters();
  if (!adapters) return -1;
  for (std::size_t i = 0; i < adapters->size(); ++i) {
    if ((*adapters)[i].device != device) continue;
    const int index = static_cast<int>(i);
    nw::OnAdapterChanged(context_, index, static_cast<int>(adapters->size()),
                         environment_.adapters);
    return index;
  }
  return -1;
}

bool MainDlgPresenter::OnSysCommand(unsigned command) {
  if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;
  view_.ShowAboutBox();
  return true;
}

bool MainDlgPresenter::OnEnter() { return ReadForm(); }

std::optional<ModuleParams> MainDlgPresenter::ReadParameterForm() {
  if (!ReadForm()) return std::nullopt;
  return FormParams(false);
}

void MainDlgPresenter::WriteParameterForm(const ModuleParams& params) {
  form_.Assign(params);
  SetAddresses(params);
  PushForm();
}

bool MainDlgPresenter::NameFits(const std::string& utf8) const {
  // Judged against the name as it was shown: only a newly typed character the code page cannot
  // hold is refused, never a byte of the module's own that does not decode.
  const std::optional<std::string> bytes = form_.EditedNameBytes(utf8, NameCodePage());
  return bytes && bytes->size() <= kNameSize;
}

CodePage MainDlgPresenter::NameCodePage() const { return codePage_; }

// Moves the members into their controls, in the exchange order: the ports, the work mode, the
// name.
void MainDlgPresenter::PushForm() {
  const ModuleParams& v = form_.values;
  for (const FieldControl& c : kFieldControls) {
    switch (KindOf(c)) {
      case FieldKind::kPort:
        view_.SetControlText(c.box, std::to_string(FieldNumber(v, c.field)));
        break;
      case FieldKind::kWorkMode:
        view_.SetWorkModeIndex(IsWorkModeIndex(v.mode) ? v.mode : -1);
        break;
      case FieldKind::kText:
        view_.SetControlText(c.box, form_.NameText(NameCodePage()));
        break;
      case FieldKind::kIpv4:
        break;  // the address boxes hold their own values (SetAddresses)
    }
  }
}

void MainDlgPresenter::SetAddresses(const ModuleParams& params) {
  for (const FieldControl& c : kFieldControls) {
    if (KindOf(c) != FieldKind::kIpv4) continue;
    view_.SetAddress(c.box, FieldNumber(params, c.field));
  }
}

bool MainDlgPresenter::ReadPortBox(int id, std::uint32_t& value) {
  if (const std::optional<std::uint16_t> number = ReadPortNumber(view_.ControlText(id))) {
    value = *number;
    return true;
  }
  view_.ShowMessageBox(Text(TextId::UnsignedIntegerPrompt));
  view_.FocusControl(id);
  return false;
}

// Reads the members back in the order they were pushed. A port box that is not an unsigned
// number up to 65535 stops the reading and nothing changes.
bool MainDlgPresenter::ReadForm() {
  ModuleParams read = form_.values;
  for (const FieldControl& c : kFieldControls) {
    if (KindOf(c) == FieldKind::kWorkMode) read.mode = view_.WorkModeIndex();
    if (KindOf(c) != FieldKind::kPort) continue;
    std::uint32_t port = 0;
    if (!ReadPortBox(c.box, port)) return false;
    SetFieldNumber(read, c.field, port);
  }
  form_.values = read;
  form_.NameRead(view_.ControlText(IDC_MODULE_NAME), NameCodePage());
  return true;
}

// The members, with the addresses as their boxes hold them and the work mode as its entry's item
// data when asked.
ModuleParams MainDlgPresenter::FormParams(bool itemData) const {
  ModuleParams p = form_.values;
  if (itemData && IsWorkModeIndex(p.mode)) p.mode = view_.WorkModeItemData(p.mode);
  for (const FieldControl& c : kFieldControls) {
    if (KindOf(c) != FieldKind::kIpv4) continue;
    SetFieldNumber(p, c.field, view_.Address(c.box));
  }
  return p;
}

}  // namespace nw
