// Captions, accessible names, box widths and the tab order of the main window.
#include "main_dlg.h"

#include <vector>

#include "dialog/control_names.h"
#include "ipv4_field.h"
#include "text/text_catalogue.h"
#include "ui_main_dlg.h"

namespace nw {
namespace {

// Wide enough for `chars` digits in the current font, whatever its size.
void FixWidthInChars(QWidget* box, int chars) {
  const int digits = box->fontMetrics().horizontalAdvance(QString(chars + 1, QLatin1Char('0')));
  box->setFixedWidth(digits + 12);
}

// The box takes its label's text as its name, and the label's mnemonic moves to it (an address
// field: to its first box).
void NameBox(QWidget* box, QLabel* label) {
  if (auto* address = qobject_cast<Ipv4Field*>(box)) {
    address->setFieldName(label->text());
    label->setBuddy(address->tabStop());
    return;
  }
  box->setAccessibleName(label->text());
  label->setBuddy(box);
}

}  // namespace

void CMainDlg::SizeBoxes() {
  for (QLineEdit* box : {ui_->IDC_LOCAL_PORT, ui_->IDC_DEVICE_PORT}) FixWidthInChars(box, 5);
  for (const FieldSpec& spec : kModuleFields) {
    if (spec.kind == FieldKind::kPort) FixWidthInChars(control(FieldBoxId(spec.field)), 5);
  }
  ui_->field_name->setMinimumWidth(ui_->field_ip->sizeHint().width());
}

// The order of the controls in the window's template: the fields in the table's order between
// the first two buttons and the last two; labels, group boxes and the Module list are not tab
// stops.
void CMainDlg::SetTabOrder() {
  ui_->IDC_MODULE_LIST->setFocusPolicy(Qt::ClickFocus);
  std::vector<QWidget*> order = {ui_->IDC_SEARCH_MODULE, ui_->IDC_SET_MODULE};
  for (const FieldSpec& spec : kModuleFields) order.push_back(control(FieldBoxId(spec.field)));
  order.insert(order.end(), {ui_->IDC_RESET_MODULE, ui_->IDC_SAVE_PARAMS, ui_->IDC_ADAPTER,
                             ui_->IDC_LOCAL_PORT, ui_->IDC_DEVICE_PORT});
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// Each field is known to screen readers by its label's text.
void CMainDlg::NameFields() {
  const std::pair<QWidget*, QLabel*> settings[] = {
      {ui_->IDC_LOCAL_PORT, ui_->IDC_LOCAL_PORT_LABEL},
      {ui_->IDC_DEVICE_PORT, ui_->IDC_DEVICE_PORT_LABEL},
      {ui_->IDC_ADAPTER, ui_->IDC_ADAPTER_LABEL},
  };
  for (const auto& [box, label] : settings) NameBox(box, label);
  for (const FieldSpec& spec : kModuleFields) {
    NameBox(control(FieldBoxId(spec.field)),
            qobject_cast<QLabel*>(control(FieldLabelId(spec.field))));
  }
  ui_->IDC_MODULE_LIST->setAccessibleName(ui_->IDC_MODULE_LIST_GROUP->title());
  ui_->statusGroup->setAccessibleName(
      QString::fromUtf8(Text(TextId::StatusPrefix, presenter_.language())));
}

}  // namespace nw
