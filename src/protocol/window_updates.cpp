/*
 * Collects window changes as tasks, gathering consecutive rows into one AppendModuleRows call.
 * Run, ApplyTo and Take flush pending rows first, which keeps rows and other changes in the order
 * they were made.
 */
#include "window_updates.h"

#include <utility>

#include "status_report.h"

namespace nw {

void WindowUpdates::Report(std::string message) {
  Run([message = std::move(message)](MainWindow& w) { ReportStatus(w, message); });
}

void WindowUpdates::AppendRow(ModuleRow row) { rows_.push_back(std::move(row)); }

void WindowUpdates::Run(Task task) {
  FlushRows();
  tasks_.push_back(std::move(task));
}

void WindowUpdates::FlushRows() {
  if (rows_.empty()) return;
  tasks_.emplace_back([rows = std::move(rows_)](MainWindow& w) { w.AppendModuleRows(rows); });
  // Clears rows_ so the moved-from vector is left empty and usable.
  rows_.clear();
}

void WindowUpdates::ApplyTo(MainWindow& window) {
  FlushRows();
  for (Task& task : tasks_) task(window);
  tasks_.clear();
}

WindowUpdates WindowUpdates::Take() {
  FlushRows();
  WindowUpdates taken;
  taken.tasks_ = std::move(tasks_);
  tasks_.clear();
  return taken;
}

}  // namespace nw
