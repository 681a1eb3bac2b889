// Changes to the window that the exchange worker decides on. They are collected on the worker and
// applied on the UI thread, in order, as one task per batch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "main_window.h"

namespace nw {

class WindowUpdates {
 public:
  using Task = std::function<void(MainWindow&)>;

  void Report(std::string message);
  void AppendRow(ModuleRow row);
  void Run(Task task);

  bool Empty() const { return tasks_.empty() && rows_.empty(); }
  // Applies everything collected so far, in order.
  void ApplyTo(MainWindow& window);
  // Moves the collected updates out, leaving this empty.
  WindowUpdates Take();

 private:
  void FlushRows();

  std::vector<Task> tasks_;
  std::vector<ModuleRow> rows_;  // consecutive rows go to the window in one call
};

}  // namespace nw
