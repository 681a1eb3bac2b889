// The command-line tool's main window: the port boxes hold the option texts, rows and status
// reports go to the printer as they arrive, and a TaskQueue plays the UI thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "protocol/main_window.h"
#include "protocol/task_queue.h"

namespace nw::cli {

class CliWindow : public MainWindow {
 public:
  using RowSink = std::function<void(const ModuleRow&)>;
  using StatusSink = std::function<void(const std::string&)>;

  CliWindow(std::string localPort, std::string devicePort, RowSink onRow, StatusSink onStatus);

  TaskQueue& queue() { return queue_; }
  const std::string& status() const { return status_; }
  const std::vector<ModuleRow>& rows() const { return rows_; }
  const ModuleParams& form() const { return form_; }
  void SetForm(const ModuleParams& form) { form_ = form; }
  // Puts one row in the list and selects it: the module an addressed command acts on.
  void SelectOnly(const ModuleRow& row);

  std::string ControlText(ControlId id) const override;
  void SetStatusText(const std::string& text) override;
  void EnableControl(ControlId, bool) override {}
  void ShowMessageBox(const std::string& text) override;
  int ModuleRowCount() const override { return static_cast<int>(rows_.size()); }
  ModuleRow GetModuleRow(int row) const override;
  void SetModuleRow(int row, const ModuleRow& contents) override;
  void AppendModuleRows(const std::vector<ModuleRow>& rows) override;
  void ClearModuleRows() override;
  int SelectedModuleRow() const override { return selected_; }
  bool ReadParameterForm(ModuleParams& form) override;
  void WriteParameterForm(const ModuleParams& form) override { form_ = form; }
  void PostToUiThread(std::function<void()> task) override { queue_.Post(std::move(task)); }

 private:
  std::map<ControlId, std::string> texts_;
  RowSink onRow_;
  StatusSink onStatus_;
  TaskQueue queue_;
  std::string status_;
  std::vector<ModuleRow> rows_;
  int selected_ = -1;
  ModuleParams form_;
};

}  // namespace nw::cli
