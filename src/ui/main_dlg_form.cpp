// The window as the operations see it: controls by identifier, the Module list, the Parameter
// form's data exchange and the hand-over to the UI thread.
#include <QMessageBox>

#include "main_dlg.h"
#include "program_texts.h"
#include "protocol/codepage.h"
#include "ui_main_dlg.h"

namespace nw {

void CMainDlg::MapControls() {
  const std::pair<ControlId, QWidget*> controls[] = {
      {IDC_WORK_MODE, ui_->IDC_WORK_MODE},
      {IDC_MODULE_IP, ui_->IDC_MODULE_IP},
      {IDC_SUBNET_MASK, ui_->IDC_SUBNET_MASK},
      {IDC_GATEWAY, ui_->IDC_GATEWAY},
      {IDC_MODULE_PORT, ui_->IDC_MODULE_PORT},
      {IDC_TARGET_IP, ui_->IDC_TARGET_IP},
      {IDC_TARGET_PORT, ui_->IDC_TARGET_PORT},
      {IDC_SET_MODULE, ui_->IDC_SET_MODULE},
      {IDC_SEARCH_MODULE, ui_->IDC_SEARCH_MODULE},
      {IDC_SAVE_PARAMS, ui_->IDC_SAVE_PARAMS},
      {IDC_MODULE_LIST, ui_->IDC_MODULE_LIST},
      {IDC_RESET_MODULE, ui_->IDC_RESET_MODULE},
      {IDC_MODULE_NAME, ui_->IDC_MODULE_NAME},
      {IDC_STATUS, ui_->IDC_STATUS},
      {IDC_ADAPTER, ui_->IDC_ADAPTER},
      {IDC_LOCAL_PORT, ui_->IDC_LOCAL_PORT},
      {IDC_DEVICE_PORT, ui_->IDC_DEVICE_PORT},
  };
  for (const auto& [id, widget] : controls) {
    widget->setProperty("controlId", static_cast<int>(id));
    controls_[id] = widget;
  }
}

QWidget* CMainDlg::control(ControlId id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

std::string CMainDlg::ControlText(ControlId id) const {
  QWidget* widget = control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText().toStdString();
  return {};
}

void CMainDlg::SetStatusText(const std::string& text) {
  ui_->IDC_STATUS->setText(QString::fromStdString(text));
}

void CMainDlg::EnableControl(ControlId id, bool enabled) {
  if (QWidget* widget = control(id)) widget->setEnabled(enabled);
}

void CMainDlg::ShowMessageBox(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramName),
                  QString::fromStdString(text), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int CMainDlg::ModuleRowCount() const { return model_.rowCount(); }

ModuleRow CMainDlg::GetModuleRow(int row) const {
  return row >= 0 && row < model_.rowCount() ? model_.row(row) : ModuleRow{};
}

void CMainDlg::SetModuleRow(int row, const ModuleRow& contents) { model_.setRow(row, contents); }

void CMainDlg::AppendModuleRows(const std::vector<ModuleRow>& rows) { model_.appendRows(rows); }

void CMainDlg::ClearModuleRows() { model_.clear(); }

int CMainDlg::SelectedModuleRow() const {
  int first = -1;
  for (const QModelIndex& index : ui_->IDC_MODULE_LIST->selectionModel()->selectedRows()) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  return first;
}

// Moves the members into their controls: target port, module port, work mode, name.
void CMainDlg::PushForm() {
  ui_->IDC_TARGET_PORT->setText(QString::number(targetPort_));
  ui_->IDC_MODULE_PORT->setText(QString::number(modulePort_));
  ui_->IDC_WORK_MODE->setCurrentIndex(workMode_ >= 0 && workMode_ <= 3 ? workMode_ : -1);
  nameShown_ = QString::fromStdString(ModuleBytesToUtf8(name_));
  ui_->IDC_MODULE_NAME->setText(nameShown_);
}

bool CMainDlg::ReadPortBox(QLineEdit* box, std::uint32_t& value) {
  if (ParseUnsignedDecimal(box->text().toStdString(), value)) return true;
  QMessageBox prompt(QMessageBox::Warning, QString::fromLatin1(kProgramName),
                     UnsignedIntegerPrompt(), QMessageBox::Ok, this);
  prompt.exec();
  activateWindow();  // as the owner of a closed message box gets the keyboard back
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
  return false;
}

std::string CMainDlg::NameBytes() const {
  const QString shown = ui_->IDC_MODULE_NAME->text();
  // Untouched since it was set: the very bytes, even ones the code page cannot show.
  if (shown == nameShown_) return name_;
  return Utf8ToModuleBytes(shown.toStdString()).value_or(name_);
}

// Reads the members back from their controls, in the order they were pushed. A port box that is
// not an unsigned number stops the reading and nothing changes.
bool CMainDlg::ReadParameterForm(ModuleParams& form) {
  std::uint32_t targetPort = 0;
  std::uint32_t modulePort = 0;
  if (!ReadPortBox(ui_->IDC_TARGET_PORT, targetPort)) return false;
  if (!ReadPortBox(ui_->IDC_MODULE_PORT, modulePort)) return false;
  targetPort_ = targetPort;
  modulePort_ = modulePort;
  workMode_ = ui_->IDC_WORK_MODE->currentIndex();
  name_ = NameBytes();
  nameShown_ = ui_->IDC_MODULE_NAME->text();
  form.name = name_;
  form.workMode = workMode_;
  form.moduleIp = ui_->IDC_MODULE_IP->address();
  form.subnetMask = ui_->IDC_SUBNET_MASK->address();
  form.gateway = ui_->IDC_GATEWAY->address();
  form.modulePort = modulePort_;
  form.targetIp = ui_->IDC_TARGET_IP->address();
  form.targetPort = targetPort_;
  return true;
}

void CMainDlg::WriteParameterForm(const ModuleParams& form) {
  name_ = form.name;
  workMode_ = form.workMode >= 0 && form.workMode <= 3 ? form.workMode : -1;
  modulePort_ = form.modulePort;
  targetPort_ = form.targetPort;
  ui_->IDC_MODULE_IP->setAddress(form.moduleIp);
  ui_->IDC_SUBNET_MASK->setAddress(form.subnetMask);
  ui_->IDC_GATEWAY->setAddress(form.gateway);
  ui_->IDC_TARGET_IP->setAddress(form.targetIp);
  PushForm();
}

// Tasks queued to this object are dropped by Qt once it is destroyed; the exchange is detached
// before that, so nothing is posted after.
void CMainDlg::PostToUiThread(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace nw
