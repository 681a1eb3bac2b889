#include "module_list_model.h"

#include "protocol/text_catalogue.h"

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
  switch (section) {
    case kName:
      return QString::fromUtf8(Text(TextId::ColumnName));
    case kIp:
      return QString::fromUtf8(Text(TextId::ColumnIp));
    case kMac:
      return QString::fromUtf8(Text(TextId::ColumnMac));
    default:
      return {};
  }
}

void ModuleListModel::setRow(int index, const ModuleRow& contents) {
  if (index < 0 || index >= rowCount()) return;
  rows_[static_cast<std::size_t>(index)] = contents;
  emit dataChanged(this->index(index, 0), this->index(index, kColumnCount - 1));
}

void ModuleListModel::appendRows(const std::vector<ModuleRow>& rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), rows.begin(), rows.end());
  endInsertRows();
}

void ModuleListModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void ModuleListModel::retranslate() { emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1); }

}  // namespace nw
