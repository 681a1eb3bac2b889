// The rows of the Module list: name, IP and MAC texts in arrival order.
#pragma once

#include <QAbstractTableModel>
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
  void setHeadings(const std::vector<std::string>& headings);

 private:
  std::vector<ModuleRow> rows_;
  QString headings_[kColumnCount];
};

}  // namespace nw
