/*
 * Serves the Module list to a Qt view as a flat three-column table. New rows go into rows_ at
 * once, but the view learns of them only in insertHeldRows, which announces everything past shown_
 * as one insertion. appendRows calls it now or arms the single-shot timer for what is left of the
 * interval. setRow and mark flush first, and clear drops rows, marks and timing.
 */
#include "module_list_model.h"

#include <QColor>
#include <algorithm>

namespace nw {

ModuleListModel::ModuleListModel(QObject* parent) : QAbstractTableModel(parent) {
  insertTimer_.setSingleShot(true);
  connect(&insertTimer_, &QTimer::timeout, this, [this] { insertHeldRows(); });
}

const ModuleRow& ModuleListModel::row(int index) const {
  const auto at = static_cast<std::size_t>(index);
  // at() throws std::out_of_range past the end, and a negative index, cast to a huge unsigned
  // value, throws too; held rows are readable here.
  return rows_.at(at);
}

int ModuleListModel::rowCount(const QModelIndex& parent) const {
  // Only the shown_ rows, so held rows stay out of the view; a valid parent gets 0 as the table
  // has no children.
  return parent.isValid() ? 0 : static_cast<int>(shown_);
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
  // flags_ may be shorter than the shown rows; rows beyond it count as unmarked.
  const ConflictFlags flags = at < flags_.size() ? flags_[at] : 0;
  if (role == Qt::BackgroundRole) return flags != 0 ? QVariant(QColor(255, 236, 179)) : QVariant();
  if (role == Qt::ToolTipRole) {
    // Always as escaped rich text: a module's name is shown, never interpreted as markup.
    QString text = data(index, Qt::DisplayRole).toString().toHtmlEscaped();
    if (flags != 0 && warningText_) {
      text += QStringLiteral("<br>") + warningText_(flags).toHtmlEscaped();
    }
    // The paragraph tag makes Qt take the tip as rich text; pre keeps runs of spaces and stops
    // wrapping.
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
  // Vertical sections get no text, so rows carry no numbers.
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(section == kName ? Qt::AlignLeft | Qt::AlignVCenter
                                                : Qt::AlignCenter);
  }
  if (role != Qt::DisplayRole) return {};
  return section >= 0 && section < kColumnCount ? headings_[section] : QVariant();
}

void ModuleListModel::setRow(int index, const ModuleRow& contents) {
  // Held rows are inserted first, so an index into them passes the range check below as a shown
  // row.
  insertHeldRows();
  if (index < 0 || index >= rowCount()) return;
  rows_[static_cast<std::size_t>(index)] = contents;
  emit dataChanged(this->index(index, 0), this->index(index, kColumnCount - 1));
}

void ModuleListModel::appendRows(std::vector<ModuleRow>&& rows) {
  if (rows.empty()) return;
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  // An invalid timer counts as a full interval, so the first batch after a clear shows at once.
  // Example: last insertion 30 ms ago arms a 70 ms wait; batches within it only join rows_.
  const qint64 since = sinceInsert_.isValid() ? sinceInsert_.elapsed() : kInsertIntervalMs;
  if (since >= kInsertIntervalMs) {
    insertHeldRows();
  } else if (!insertTimer_.isActive()) {
    insertTimer_.start(static_cast<int>(kInsertIntervalMs - since));
  }
}

void ModuleListModel::insertHeldRows() {
  insertTimer_.stop();
  // Nothing held: no notice, and sinceInsert_ keeps its earlier start.
  if (shown_ == rows_.size()) return;
  // Example: 10 shown and 25 stored announce rows 10 to 24.
  beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(rows_.size()) - 1);
  shown_ = rows_.size();
  endInsertRows();
  sinceInsert_.start();
}

void ModuleListModel::mark(const std::vector<MarkedRow>& marked) {
  insertHeldRows();  // the marks come at the end of a search: every row is shown by then
  // first starts past every valid row, so it and last are set only by a kept mark. Rows outside
  // rows_ are skipped, a row listed twice keeps its last flags, and unlisted rows keep theirs.
  std::size_t first = rows_.size();
  std::size_t last = 0;
  bool any = false;
  for (const MarkedRow& m : marked) {
    if (m.row >= rows_.size()) continue;
    // Grows to every row at once, new entries 0.
    if (flags_.size() <= m.row) flags_.resize(rows_.size());
    flags_[m.row] = m.flags;
    first = std::min<std::size_t>(first, m.row);
    last = std::max<std::size_t>(last, m.row);
    any = true;
  }
  if (!any) return;
  // One notice for the span: the view repaints the rows it shows, not every row marked.
  emit dataChanged(index(static_cast<int>(first), 0),
                   index(static_cast<int>(last), kColumnCount - 1),
                   {Qt::BackgroundRole, Qt::ToolTipRole});
}

void ModuleListModel::setWarningText(std::function<QString(ConflictFlags)> warningText) {
  // Called each time a tooltip is made; left empty, marked rows' tips show only their text.
  warningText_ = std::move(warningText);
}

void ModuleListModel::clear() {
  insertTimer_.stop();
  // The next appendRows then inserts at once.
  sinceInsert_.invalidate();
  beginResetModel();
  flags_.clear();
  rows_.clear();
  shown_ = 0;
  endResetModel();
}

void ModuleListModel::setHeadings(const std::vector<std::string>& headings) {
  // Missing headings leave their columns as they were; extra ones are ignored.
  for (int i = 0; i < kColumnCount && i < static_cast<int>(headings.size()); ++i) {
    headings_[i] = QString::fromStdString(headings[static_cast<std::size_t>(i)]);
  }
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

}  // namespace nw
