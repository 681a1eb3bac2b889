// Captions, accessible names, box widths and the tab order of the main window.
#include "main_dlg.h"
#include "protocol/text_catalogue.h"
#include "ui_main_dlg.h"

namespace nw {
namespace {

QString Caption(TextId id) { return QString::fromUtf8(Text(id)); }

// Wide enough for `chars` digits in the current font, whatever its size.
void FixWidthInChars(QWidget* box, int chars) {
  const int digits = box->fontMetrics().horizontalAdvance(QString(chars + 1, QLatin1Char('0')));
  box->setFixedWidth(digits + 12);
}

}  // namespace

void CMainDlg::SizeBoxes() {
  for (QLineEdit* box :
       {ui_->IDC_LOCAL_PORT, ui_->IDC_DEVICE_PORT, ui_->IDC_MODULE_PORT, ui_->IDC_TARGET_PORT}) {
    FixWidthInChars(box, 5);
  }
  ui_->IDC_MODULE_NAME->setMinimumWidth(ui_->IDC_MODULE_IP->sizeHint().width());
}

// The order of the controls in the window's template; labels, group boxes and the Module list
// are not tab stops.
void CMainDlg::SetTabOrder() {
  ui_->IDC_MODULE_LIST->setFocusPolicy(Qt::ClickFocus);
  QWidget* const order[] = {
      ui_->IDC_SEARCH_MODULE, ui_->IDC_SET_MODULE,  ui_->IDC_MODULE_NAME,  ui_->IDC_WORK_MODE,
      ui_->IDC_MODULE_IP,     ui_->IDC_SUBNET_MASK, ui_->IDC_GATEWAY,      ui_->IDC_MODULE_PORT,
      ui_->IDC_TARGET_IP,     ui_->IDC_TARGET_PORT, ui_->IDC_RESET_MODULE, ui_->IDC_SAVE_PARAMS,
      ui_->IDC_ADAPTER,       ui_->IDC_LOCAL_PORT,  ui_->IDC_DEVICE_PORT,
  };
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void CMainDlg::ApplyLanguage() {
  const std::pair<QLabel*, TextId> labels[] = {
      {ui_->workModeLabel, TextId::WorkModeLabel},
      {ui_->modulePortLabel, TextId::ModulePortLabel},
      {ui_->moduleIpLabel, TextId::ModuleIpLabel},
      {ui_->subnetMaskLabel, TextId::SubnetMaskLabel},
      {ui_->gatewayLabel, TextId::GatewayLabel},
      {ui_->targetIpLabel, TextId::TargetIpLabel},
      {ui_->targetPortLabel, TextId::TargetPortLabel},
      {ui_->moduleNameLabel, TextId::ModuleNameLabel},
      {ui_->hintLabel, TextId::DoubleClickHint},
      {ui_->IDC_STATUS, TextId::StatusInitial},
      {ui_->adapterLabel, TextId::AdapterLabel},
      {ui_->localPortLabel, TextId::LocalPortLabel},
      {ui_->devicePortLabel, TextId::DevicePortLabel},
  };
  for (const auto& [label, id] : labels) label->setText(Caption(id));
  const std::pair<QAbstractButton*, TextId> buttons[] = {
      {ui_->IDC_SEARCH_MODULE, TextId::SearchModule},
      {ui_->IDC_SET_MODULE, TextId::SetModule},
      {ui_->IDC_RESET_MODULE, TextId::ResetModule},
      {ui_->IDC_SAVE_PARAMS, TextId::SaveParameter},
  };
  for (const auto& [button, id] : buttons) {
    button->setText(Caption(id));
    button->setAccessibleName(Caption(id));
  }
  ui_->networkGroup->setTitle(Caption(TextId::NetworkParameterGroup));
  ui_->operationGroup->setTitle(Caption(TextId::OperationGroup));
  ui_->moduleListGroup->setTitle(Caption(TextId::ModuleListGroup));
  setWindowTitle(Caption(TextId::WindowCaption));
  model_.retranslate();
  NameFields();
}

// Each field is known to screen readers by its label's text.
void CMainDlg::NameFields() {
  const std::pair<QWidget*, QLabel*> fields[] = {
      {ui_->IDC_LOCAL_PORT, ui_->localPortLabel},   {ui_->IDC_DEVICE_PORT, ui_->devicePortLabel},
      {ui_->IDC_MODULE_NAME, ui_->moduleNameLabel}, {ui_->IDC_WORK_MODE, ui_->workModeLabel},
      {ui_->IDC_MODULE_PORT, ui_->modulePortLabel}, {ui_->IDC_TARGET_PORT, ui_->targetPortLabel},
      {ui_->IDC_ADAPTER, ui_->adapterLabel},
  };
  for (const auto& [field, label] : fields) {
    field->setAccessibleName(label->text());
    label->setBuddy(field);
  }
  const std::pair<Ipv4Field*, QLabel*> addresses[] = {
      {ui_->IDC_MODULE_IP, ui_->moduleIpLabel},
      {ui_->IDC_SUBNET_MASK, ui_->subnetMaskLabel},
      {ui_->IDC_GATEWAY, ui_->gatewayLabel},
      {ui_->IDC_TARGET_IP, ui_->targetIpLabel},
  };
  for (const auto& [field, label] : addresses) {
    field->setFieldName(label->text());
    label->setBuddy(field->tabStop());
  }
  ui_->IDC_MODULE_LIST->setAccessibleName(ui_->moduleListGroup->title());
  ui_->statusGroup->setAccessibleName(Caption(TextId::StatusPrefix));
}

}  // namespace nw
