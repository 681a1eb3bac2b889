// Captions, accessible names, box widths and the tab order of the main window.
#include "main_dlg.h"
#include "text/text_catalogue.h"
#include "ui_main_dlg.h"

namespace nw {
namespace {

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

// Each field is known to screen readers by its label's text.
void CMainDlg::NameFields() {
  const std::pair<QWidget*, QLabel*> fields[] = {
      {ui_->IDC_LOCAL_PORT, ui_->IDC_LOCAL_PORT_LABEL},
      {ui_->IDC_DEVICE_PORT, ui_->IDC_DEVICE_PORT_LABEL},
      {ui_->IDC_MODULE_NAME, ui_->IDC_MODULE_NAME_LABEL},
      {ui_->IDC_WORK_MODE, ui_->IDC_WORK_MODE_LABEL},
      {ui_->IDC_MODULE_PORT, ui_->IDC_MODULE_PORT_LABEL},
      {ui_->IDC_TARGET_PORT, ui_->IDC_TARGET_PORT_LABEL},
      {ui_->IDC_ADAPTER, ui_->IDC_ADAPTER_LABEL},
  };
  for (const auto& [field, label] : fields) {
    field->setAccessibleName(label->text());
    label->setBuddy(field);
  }
  const std::pair<Ipv4Field*, QLabel*> addresses[] = {
      {ui_->IDC_MODULE_IP, ui_->IDC_MODULE_IP_LABEL},
      {ui_->IDC_SUBNET_MASK, ui_->IDC_SUBNET_MASK_LABEL},
      {ui_->IDC_GATEWAY, ui_->IDC_GATEWAY_LABEL},
      {ui_->IDC_TARGET_IP, ui_->IDC_TARGET_IP_LABEL},
  };
  for (const auto& [field, label] : addresses) {
    field->setFieldName(label->text());
    label->setBuddy(field->tabStop());
  }
  ui_->IDC_MODULE_LIST->setAccessibleName(ui_->IDC_MODULE_LIST_GROUP->title());
  ui_->statusGroup->setAccessibleName(
      QString::fromUtf8(Text(TextId::StatusPrefix, presenter_.language())));
}

}  // namespace nw
