// An in-memory dialog window for tests: records what the presenter does to it and runs posted
// tasks when the test drives its queue.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dialog/dialog_view.h"
#include "dialog/resource_ids.h"
#include "protocol/task_queue.h"

namespace nw::test {

// Every override only stores its arguments in public fields or reads them back. A test sets fields
// such as mode, selectedRow, itemData or addresses to stand for the user, and checks fields
// afterwards.
class FakeView : public DialogView {
 public:
  std::map<int, std::string> texts;
  // Every text set on IDC_STATUS, in order, so repeating the same text adds another entry;
  // status() gives the last one, or "" if none.
  std::vector<std::string> statusHistory;
  // Holds only the controls the presenter has switched; IsEnabled treats any other id as enabled.
  std::map<int, bool> enabled;
  std::map<int, int> limits;
  std::vector<int> focusHistory;
  int focused = 0;         // the control with the focus; 0: none
  int focusOnDisable = 0;  // where the focus goes when its control is disabled (0: nowhere)
  // Kept apart from focusHistory so a test can tell whether the presenter restored the focus or
  // set it.
  std::vector<int> restoredFocus;
  std::vector<std::string> messageBoxes;
  std::string caption;
  std::vector<std::string> aboutItems;
  unsigned aboutCommand = 0;
  int aboutBoxes = 0;
  std::vector<std::string> headings;
  std::vector<int> widths;
  std::vector<ModuleRow> rows;
  std::map<int, ConflictFlags> marks;  // row: why it is marked
  // -1 means no row is selected; ClearModuleRows returns it to -1.
  int selectedRow = -1;
  int mode = 0;
  std::map<int, int> itemData;
  std::map<int, std::uint32_t> addresses;
  std::vector<std::string> adapterEntries;
  TaskQueue queue;

  std::string status() const { return statusHistory.empty() ? "" : statusHistory.back(); }
  bool IsEnabled(int id) const {
    auto it = enabled.find(id);
    return it == enabled.end() || it->second;
  }

  void SetWindowCaption(const std::string& text) override { caption = text; }
  void SetControlText(int id, const std::string& text) override {
    texts[id] = text;
    if (id == IDC_STATUS) statusHistory.push_back(text);
  }
  std::string ControlText(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? "" : it->second;
  }
  // Disabling the focused control moves the focus to focusOnDisable. For example, with focused 5
  // and focusOnDisable 0, EnableControl(5, false) leaves no control focused. Enabling never moves
  // the focus.
  void EnableControl(int id, bool on) override {
    enabled[id] = on;
    if (!on && focused == id) focused = focusOnDisable;
  }
  void LimitText(int id, int characters) override { limits[id] = characters; }
  void FocusControl(int id) override {
    focusHistory.push_back(id);
    focused = id;
  }
  int FocusedControl() const override { return focused; }
  void RestoreFocus(int id) override {
    restoredFocus.push_back(id);
    focused = id;
  }
  void ShowMessageBox(const std::string& text) override { messageBoxes.push_back(text); }
  void ShowAboutBox() override { ++aboutBoxes; }
  // Keeps every item's text but only the last command.
  void AddAboutMenuItem(const std::string& text, unsigned command) override {
    aboutItems.push_back(text);
    aboutCommand = command;
  }
  void SetWindowIcon() override {}
  void SetUpModuleList(const std::vector<std::string>& h, const std::vector<int>& w) override {
    headings = h;
    widths = w;
  }
  int ModuleRowCount() const override { return static_cast<int>(rows.size()); }
  // at() throws for a row outside the list, so a bad row index fails the test instead of reading
  // past the rows.
  ModuleRow GetModuleRow(int row) const override { return rows.at(static_cast<std::size_t>(row)); }
  void SetModuleRow(int row, const ModuleRow& r) override {
    rows.at(static_cast<std::size_t>(row)) = r;
  }
  void AppendModuleRows(std::vector<ModuleRow>&& more) override {
    rows.insert(rows.end(), more.begin(), more.end());
  }
  // Marks and the selection are cleared with the rows, so neither outlives the rows it referred
  // to.
  void ClearModuleRows() override {
    rows.clear();
    marks.clear();
    selectedRow = -1;
  }
  // Overwrites the flags of the listed rows only; marks on other rows stay.
  void MarkModuleRows(const std::vector<MarkedRow>& marked) override {
    for (const MarkedRow& m : marked) marks[static_cast<int>(m.row)] = m.flags;
  }
  int SelectedModuleRow() const override { return selectedRow; }
  int WorkModeIndex() const override { return mode; }
  void SetWorkModeIndex(int index) override { mode = index; }
  // An index never given data reads as 0, as does an unset address below.
  int WorkModeItemData(int index) const override {
    auto it = itemData.find(index);
    return it == itemData.end() ? 0 : it->second;
  }
  void SetWorkModeItemData(int index, int data) override { itemData[index] = data; }
  std::uint32_t Address(int id) const override {
    auto it = addresses.find(id);
    return it == addresses.end() ? 0 : it->second;
  }
  void SetAddress(int id, std::uint32_t address) override { addresses[id] = address; }
  void AddAdapterEntries(const std::vector<std::string>& entries) override {
    adapterEntries.insert(adapterEntries.end(), entries.begin(), entries.end());
  }
  // The task is only queued; it runs when the test drives `queue`.
  void PostToUiThread(std::function<void()> task) override { queue.Post(std::move(task)); }
};

}  // namespace nw::test
