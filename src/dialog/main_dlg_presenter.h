// The main dialog without widgets: the Parameter form and its rules, which controls an operation
// disables and when they come back, the Status line texts chosen from outcomes, the row refresh
// after a read, the adapter choice, the settings, and the order of the initialisation. A window
// view forwards its events here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog_view.h"
#include "operations/adapter_selection.h"
#include "operations/addressed_commands.h"
#include "operations/conflicts.h"
#include "operations/search.h"
#include "parameter_form.h"
#include "protocol/codepage.h"
#include "text/language.h"
#include "text/text_catalogue.h"

namespace nw {

// What the dialog takes from its surroundings; tests replace each of them.
struct PresenterEnvironment {
  ExchangeTiming timing;
  std::function<std::optional<std::string>()> settingsDirectory;  // default: GetSettingsDirectory
  AdapterLister adapters = ListNetworkAdapters;
  std::function<Language()> chooseLanguage;          // default: SystemLanguage
  std::function<CodePage(Language)> chooseCodePage;  // default: SystemCodePage
};

class MainDlgPresenter {
 public:
  explicit MainDlgPresenter(DialogView& view, PresenterEnvironment environment = {});
  // Detaches from a running exchange first: nothing reaches the view afterwards.
  ~MainDlgPresenter();
  MainDlgPresenter(const MainDlgPresenter&) = delete;
  MainDlgPresenter& operator=(const MainDlgPresenter&) = delete;

  // The initialisation, in order: form pushed, trace, About item, language, icon, settings,
  // Module list, work-mode item data, adapters, trace, port boxes, captions, focus.
  void OnInitDialog();
  // Every caption and the window caption in the chosen language.
  void ApplyLanguage();

  // Events of the window.
  void OnSearch();
  void OnReadConfig();  // double-click on the Module list
  void OnWriteConfig();
  void OnResetModule();
  void OnSaveParams();
  void OnAdapterChanged(int selection, int entryCount);
  // A system-menu command: true when it was the About item and the About box was shown.
  bool OnSysCommand(unsigned command);
  // Enter while no push button has the focus: true when the form reads and the window may close.
  bool OnEnter();
  // The window is closing: a running exchange is left to end on its own, unseen.
  void Detach();

  // The form as its controls hold it, read by the dialog's rules (the mode as its index); nothing
  // when a box does not read, after the message and with the focus in that box.
  std::optional<ModuleParams> ReadParameterForm();
  // Puts a configuration into the form and its controls, as a read does.
  void WriteParameterForm(const ModuleParams& params);

  // Why a marked row of the Module list is marked, one sentence a line: its tooltip, made when
  // it is shown.
  std::string ModuleRowWarning(ConflictFlags flags) const;

  // Whether a typed module name fits the name box (21 bytes in the module code page), the bytes
  // of the shown name that were kept counted as they are.
  bool NameFits(const std::string& utf8) const;
  // Chooses the adapter whose interface is `device`, as a selection change would: the index in
  // the adapter list, or -1 when there is none.
  int SelectAdapterByDevice(const std::string& device);

  ExchangeContext& exchange() { return context_; }
  // The language and the module code page chosen by the initialisation.
  Language language() const { return language_; }
  CodePage codePage() const { return codePage_; }

 private:
  void Report(const std::string& message);
  bool CheckPorts();
  // Disables the operation's control and the adapter list and starts it; when it does not start,
  // reports why and enables both again. True when the exchange runs.
  bool RunExchange(int control, const std::function<Outcome()>& start);
  void EndExchange(int control, std::optional<std::string> report);
  // Gives the focus back to the control that had it when the exchange started, unless the user
  // has moved it since.
  void ReturnFocus();
  int SelectedRowForCommand();
  MacAddress SelectedMac(int row) const;
  bool ReadForm();
  bool ReadPortBox(int id, std::uint32_t& value);
  void PushForm();
  void SetAddresses(const ModuleParams& params);
  // The form as the controls hold it; `itemData`: the work mode as its entry's item data (what
  // a write sends) rather than its index (what the settings keep).
  ModuleParams FormParams(bool itemData) const;
  void ApplyReadResult(const ReadResult& result);
  void RefreshModuleRow(const MacAddress& mac, const ModuleParams& params);
  void AppendFound(std::vector<FoundModule>&& found);
  CodePage NameCodePage() const;
  const char* Text(TextId id) const { return nw::Text(id, language_); }

  DialogView& view_;
  PresenterEnvironment environment_;
  Language language_ = Language::kEnglish;
  CodePage codePage_ = CodePage::kWindows1252;
  ParameterForm form_;
  // Where the focus was when the running exchange started, and where disabling its controls
  // left it (0: nowhere).
  struct FocusAtStart {
    int control = 0;
    int afterDisabling = 0;
  } focusAtStart_;
  ExchangeContext context_;  // last: its worker posts to the view through this object
};

}  // namespace nw
