#include "module_list_model.h"

#include <QColor>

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
  const auto at = static_cast<std::size_t>(index.row());
  const bool marked = at < warnings_.size() && !warnings_[at].isEmpty();
  if (role == Qt::BackgroundRole) return marked ? QVariant(QColor(255, 236, 179)) : QVariant();
  if (role == Qt::ToolTipRole) {
    // Always as escaped rich text: a module's name is shown, never interpreted as markup.
    QString text = data(index, Qt::DisplayRole).toString().toHtmlEscaped();
    if (marked) text += QStringLiteral("<br>") + warnings_[at].toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") +
           text.replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</p>");
  }
  if (role != Qt::DisplayRole) return {};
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

void ModuleListModel::setWarning(int index, const QString& text) {
  if (index < 0 || index >= rowCount()) return;
  const auto at = static_cast<std::size_t>(index);
  if (warnings_.size() <= at) warnings_.resize(rows_.size());
  warnings_[at] = text;
  emit dataChanged(this->index(index, 0), this->index(index, kColumnCount - 1));
}

void ModuleListModel::clear() {
  beginResetModel();
  warnings_.clear();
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
