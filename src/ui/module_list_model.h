// The rows of the Module list: name, IP and MAC texts in arrival order, and each row's mark.
// Rows that arrive within kInsertIntervalMs of the last insertion are held and inserted together
// when it has passed: each insertion makes the view lay out and repaint the rows it shows, and a
// full LAN's answers come in batches every few milliseconds. Held rows count as rows for
// everything but the view (heldRowCount, row, setRow, mark).
#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include <QString>

#include "dialog/dialog_view.h"

namespace nw {

class ModuleListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kIp, kMac, kColumnCount };

  static constexpr int kInsertIntervalMs = 100;

  explicit ModuleListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The rows shown and the rows held for the next insertion.
  int heldRowCount() const { return static_cast<int>(rows_.size()); }
  const ModuleRow& row(int index) const;
  void setRow(int index, const ModuleRow& contents);
  // One insertion for the whole batch, however many rows it holds: now, or with the rows that
  // follow it within the interval.
  void appendRows(std::vector<ModuleRow>&& rows);
  // Inserts the held rows now.
  void insertHeldRows();
  void clear();
  // Marked rows: tinted, their cells' tooltips saying why (warningText of the row's flags, made
  // when the tooltip is shown); their texts do not change.
  void mark(const std::vector<MarkedRow>& marked);
  // Makes the sentences of a marked row's tooltip from its flags.
  void setWarningText(std::function<QString(ConflictFlags)> warningText);
  void setHeadings(const std::vector<std::string>& headings);

 private:
  // A deque: a hundred thousand rows grow in blocks, never moved all at once on the UI thread.
  std::deque<ModuleRow> rows_;  // shown and held, in arrival order
  std::size_t shown_ = 0;       // the first rows_, the ones the view has been told of
  QTimer insertTimer_;
  QElapsedTimer sinceInsert_;         // invalid until the first insertion after a clear
  std::vector<ConflictFlags> flags_;  // by row; 0 (or past the end): not marked
  std::function<QString(ConflictFlags)> warningText_;
  QString headings_[kColumnCount];
};

}  // namespace nw
