// The rows of the Module list: name, IP and MAC texts in arrival order, and each row's mark.
#pragma once

#include <QAbstractTableModel>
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

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const ModuleRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
  void setRow(int index, const ModuleRow& contents);
  // One insertion for the whole batch, however many rows it holds.
  void appendRows(std::vector<ModuleRow>&& rows);
  void clear();
  // Marked rows: tinted, their cells' tooltips saying why (warningText of the row's flags, made
  // when the tooltip is shown); their texts do not change.
  void mark(const std::vector<MarkedRow>& marked);
  // Makes the sentences of a marked row's tooltip from its flags.
  void setWarningText(std::function<QString(ConflictFlags)> warningText);
  void setHeadings(const std::vector<std::string>& headings);

 private:
  // A deque: a hundred thousand rows grow in blocks, never moved all at once on the UI thread.
  std::deque<ModuleRow> rows_;
  std::vector<ConflictFlags> flags_;  // by row; 0 (or past the end): not marked
  std::function<QString(ConflictFlags)> warningText_;
  QString headings_[kColumnCount];
};

}  // namespace nw
