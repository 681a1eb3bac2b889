/*
 * Provides the window operations for a command-line tool: the two port texts given at construction
 * answer control queries, rows are kept in memory, each appended row and every status text go to
 * the callbacks when they are set, and message boxes are printed to stderr.
 */
#include "cli_window.h"

#include <cstdio>

namespace nw::cli {

CliWindow::CliWindow(std::string localPort, std::string devicePort, RowSink onRow,
                     StatusSink onStatus)
    : texts_{{IDC_LOCAL_PORT, std::move(localPort)}, {IDC_DEVICE_PORT, std::move(devicePort)}},
      onRow_(std::move(onRow)),
      onStatus_(std::move(onStatus)) {}

void CliWindow::SelectOnly(const ModuleRow& row) {
  rows_ = {row};
  // The given row becomes the only row, and it is selected.
  selected_ = 0;
}

std::string CliWindow::ControlText(ControlId id) const {
  const auto it = texts_.find(id);
  // An id other than the two ports gives an empty string.
  return it == texts_.end() ? std::string() : it->second;
}

void CliWindow::SetStatusText(const std::string& text) {
  status_ = text;
  if (onStatus_) onStatus_(text);
}

void CliWindow::ShowMessageBox(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

// at() throws std::out_of_range for an index outside the rows.
ModuleRow CliWindow::GetModuleRow(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

void CliWindow::SetModuleRow(int row, const ModuleRow& contents) {
  rows_.at(static_cast<std::size_t>(row)) = contents;
}

void CliWindow::AppendModuleRows(const std::vector<ModuleRow>& rows) {
  for (const ModuleRow& row : rows) {
    rows_.push_back(row);
    if (onRow_) onRow_(row);
  }
}

void CliWindow::ClearModuleRows() {
  rows_.clear();
  selected_ = -1;
}

bool CliWindow::ReadParameterForm(ModuleParams& form) {
  // Always succeeds, handing back form_.
  form = form_;
  return true;
}

}  // namespace nw::cli
