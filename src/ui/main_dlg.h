// The main window: the Parameter form and the operation buttons on the left, the adapter list
// and the Module list on the right, the Status line at the bottom.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "module_list_model.h"
#include "operations/adapter_selection.h"
#include "protocol/exchange.h"
#include "protocol/main_window.h"

class QLineEdit;
class QMenu;

namespace Ui {
class CMainDlg;
}

namespace nw {

class CMainDlg;

// What the window takes from its surroundings; tests replace each of them.
struct MainDlgOptions {
  ExchangeTiming timing;
  std::function<std::optional<std::string>()> settingsDirectory;  // default: GetModuleDirectory
  AdapterLister adapters = ListNetworkAdapters;
  std::function<bool()> chooseLanguage;      // default: the locale says Simplified Chinese
  std::function<void(CMainDlg&)> afterInit;  // runs once the initialisation has finished
};

class CMainDlg : public QDialog, public MainWindow {
  Q_OBJECT

 public:
  explicit CMainDlg(MainDlgOptions options = {}, QWidget* parent = nullptr);
  ~CMainDlg() override;

  void ApplyLanguage();
  // The system command of the window menu: IDM_ABOUTBOX opens the About box.
  void OnSysCommand(unsigned command);
  // Chooses the adapter whose interface is `device`, as a selection change would.
  bool SelectAdapter(const QString& device);

  ExchangeContext& exchange() { return ctx_; }
  QWidget* control(ControlId id) const;
  ModuleListModel& moduleList() { return model_; }
  QMenu* windowMenu() const { return windowMenu_; }

  // MainWindow
  std::string ControlText(ControlId id) const override;
  void SetStatusText(const std::string& text) override;
  void EnableControl(ControlId id, bool enabled) override;
  void ShowMessageBox(const std::string& text) override;
  int ModuleRowCount() const override;
  ModuleRow GetModuleRow(int row) const override;
  void SetModuleRow(int row, const ModuleRow& contents) override;
  void AppendModuleRows(const std::vector<ModuleRow>& rows) override;
  void ClearModuleRows() override;
  int SelectedModuleRow() const override;
  bool ReadParameterForm(ModuleParams& form) override;
  void WriteParameterForm(const ModuleParams& form) override;
  void PostToUiThread(std::function<void()> task) override;

  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnInitDialog();
  void BuildWindowMenu();
  void SetUpModuleList();
  void FillAdapterList();
  void ConnectEvents();
  void SetTabOrder();
  void MapControls();
  void SizeBoxes();
  void NameFields();
  void PushForm();
  bool ReadPortBox(QLineEdit* box, std::uint32_t& value);
  std::string NameBytes() const;
  std::optional<std::string> SettingsDirectory() const;

  std::unique_ptr<Ui::CMainDlg> ui_;
  MainDlgOptions options_;
  ModuleListModel model_;
  std::map<ControlId, QWidget*> controls_;
  QMenu* windowMenu_ = nullptr;
  bool initialised_ = false;
  // The members of the form's data exchange; the addresses live in their fields.
  std::uint32_t targetPort_ = 0;
  std::uint32_t modulePort_ = 0;
  int workMode_ = 0;
  std::string name_;     // module-name bytes
  QString nameShown_;    // how those bytes were shown, to keep them when the box is untouched
  ExchangeContext ctx_;  // last: it refers to this window
};

}  // namespace nw
