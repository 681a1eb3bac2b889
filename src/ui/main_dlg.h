// The main window: the Parameter form and the operation buttons on the left, the adapter list
// and the Module list on the right, the Status line at the bottom. A thin view: every event goes
// to the presenter, which decides what the window shows.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "dialog/main_dlg_presenter.h"
#include "module_list_model.h"

class QMenu;

namespace Ui {
class CMainDlg;
}

namespace nw {

class CMainDlg;

// What the window takes from its surroundings; tests replace each of them.
struct MainDlgOptions : PresenterEnvironment {
  std::function<void(CMainDlg&)> afterInit;  // runs once the initialisation has finished
};

class CMainDlg : public QDialog, public DialogView {
  Q_OBJECT

 public:
  explicit CMainDlg(MainDlgOptions options = {}, QWidget* parent = nullptr);
  ~CMainDlg() override;

  void ApplyLanguage() { presenter_.ApplyLanguage(); }
  // The system command of the window menu.
  void OnSysCommand(unsigned command) { presenter_.OnSysCommand(command); }
  // Chooses the adapter whose interface is `device`, as a selection change would.
  bool SelectAdapter(const QString& device);

  MainDlgPresenter& presenter() { return presenter_; }
  // The form through the presenter: what a write or a save would take, and a read's filling.
  bool ReadParameterForm(ModuleParams& form);
  void WriteParameterForm(const ModuleParams& form) { presenter_.WriteParameterForm(form); }
  ExchangeContext& exchange() { return presenter_.exchange(); }
  QWidget* control(int id) const;
  ModuleListModel& moduleList() { return model_; }
  QMenu* windowMenu() const { return windowMenu_; }

  // DialogView
  void SetWindowCaption(const std::string& text) override;
  void SetControlText(int id, const std::string& text) override;
  std::string ControlText(int id) const override;
  void EnableControl(int id, bool enabled) override;
  void LimitText(int id, int characters) override;
  void FocusControl(int id) override;
  int FocusedControl() const override;
  void RestoreFocus(int id) override;
  void ShowMessageBox(const std::string& text) override;
  void ShowAboutBox() override;
  void AddAboutMenuItem(const std::string& text, unsigned command) override;
  void SetWindowIcon() override;
  void SetUpModuleList(const std::vector<std::string>& headings,
                       const std::vector<int>& widths) override;
  int ModuleRowCount() const override;
  ModuleRow GetModuleRow(int row) const override;
  void SetModuleRow(int row, const ModuleRow& contents) override;
  void AppendModuleRows(std::vector<ModuleRow>&& rows) override;
  void ClearModuleRows() override;
  void MarkModuleRows(const std::vector<MarkedRow>& marked) override;
  int SelectedModuleRow() const override;
  int WorkModeIndex() const override;
  void SetWorkModeIndex(int index) override;
  int WorkModeItemData(int index) const override;
  void SetWorkModeItemData(int index, int data) override;
  std::uint32_t Address(int id) const override;
  void SetAddress(int id, std::uint32_t address) override;
  void AddAdapterEntries(const std::vector<std::string>& entries) override;
  void PostToUiThread(std::function<void()> task) override;

  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ConnectEvents();
  void SetTabOrder();
  void MapControls();
  void SizeBoxes();
  void NameFields();

  std::unique_ptr<Ui::CMainDlg> ui_;
  MainDlgOptions options_;
  ModuleListModel model_;
  std::map<int, QWidget*> controls_;
  QMenu* windowMenu_ = nullptr;
  bool initialised_ = false;
  MainDlgPresenter presenter_;  // last: its exchange posts to this window
};

}  // namespace nw
