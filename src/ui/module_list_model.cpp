#include "module_list_model.h"


namespace nw {

int ModuleListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ModuleListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ModuleListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::TextAlignmentRole) {
    // The first column stays left-aligned; the others are centred.
    return QVariant::fromValue(index.column() == kName ? Qt::AlignLeft | Qt::AlignVCenter
                                                       : Qt::AlignCenter);
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const ModuleRow& r = row(index.row());
  switch (index.column()) {
    case kName:
      return QString::fromStdString(r.name);
    case kIp:
      return QString::fromStdString(r.ip);
    case kMac:
      return QString::fromStdString(r.mac);
    default:
      return {};
  }
}

QVariant ModuleListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(section == kName ? Qt::AlignLeft | Qt::AlignVCenter
                                                : Qt::AlignCenter);
  }
  if (role != Qt::DisplayRole) return {};
  return section >= 0 && section < kColumnCount ? headings_[section] : QVariant();
}

void ModuleListModel::setRow(int index, const ModuleRow& contents) {
  if (index < 0 || index >= rowCount()) return;
  rows_[static_cast<std::size_t>(index)] = contents;
  emit dataChanged(this->index(index, 0), this->index(index, kColumnCount - 1));
}

void ModuleListModel::appendRows(std::vector<ModuleRow>&& rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  endInsertRows();
}

void ModuleListModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void ModuleListModel::setHeadings(const std::vector<std::string>& headings) {
  for (int i = 0; i < kColumnCount && i < static_cast<int>(headings.size()); ++i) {
    headings_[i] = QString::fromStdString(headings[static_cast<std::size_t>(i)]);
  }
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

}  // namespace nw
