/*
 * Implements the window as the view of MainDlgPresenter. The constructor sets up the designer form
 * and maps each widget named after a control identifier to its id. It then wires buttons, the
 * list's double-click and the adapter choice to presenter handlers. The presenter drives the
 * window through DialogView calls addressed by control id; these dispatch on the widget's actual
 * type and do nothing for an unmapped id. Module rows live in ModuleListModel. The presenter's
 * initialisation runs on first show, and on destruction the presenter is detached first.
 */
#include "main_dlg.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "about_dlg.h"
#include "app_icon.h"
#include "dialog/control_names.h"
#include "module_name_validator.h"
#include "program_texts.h"
#include "ui_main_dlg.h"

namespace nw {

// Members are built in declaration order, so presenter_ starts after ui_, options_ and model_,
// with a reference to this window before setupUi has run.
CMainDlg::CMainDlg(MainDlgOptions options, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CMainDlg>()),
      options_(std::move(options)),
      presenter_(*this, options_) {
  // Must come before MapControls, which finds the widgets setupUi creates, and before any use of
  // ui_'s pointers.
  ui_->setupUi(this);
  // Title, system menu, minimise and close; no maximise button.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  MapControls();
  SizeBoxes();
  ui_->IDC_MODULE_LIST->setModel(&model_);
  // The model asks the presenter for a row's warning text when it needs it, from that row's
  // conflict flags.
  model_.setWarningText([this](ConflictFlags flags) {
    return QString::fromStdString(presenter_.ModuleRowWarning(flags));
  });
  // The validator is owned by the edit and judges each name through the presenter's NameFits.
  ui_->field_name->setValidator(new ModuleNameValidator(
      [this](const std::string& name) { return presenter_.NameFits(name); }, ui_->field_name));
  ConnectEvents();
  // After MapControls and ConnectEvents, once every control exists and is mapped.
  SetTabOrder();
}

CMainDlg::~CMainDlg() {
  // First of all: no exchange may reach this window any more.
  presenter_.Detach();
}

// Qt dialogs have no init-dialog message: the initialisation runs on the first show.
void CMainDlg::setVisible(bool visible) {
  // initialised_ makes this run once; a later hide and show skips it. afterInit comes last so a
  // caller sees the finished window, and the base call follows so the window first appears already
  // initialised.
  if (visible && !initialised_) {
    initialised_ = true;
    presenter_.OnInitDialog();
    NameFields();
    if (options_.afterInit) options_.afterInit(*this);
  }
  QDialog::setVisible(visible);
}

// Qt cannot add items to the window manager's menu on X11 or Wayland, so the item lives in the
// window's context menu.
void CMainDlg::AddAboutMenuItem(const std::string& text, unsigned command) {
  // Each call builds a new menu owned by the window and makes it the one contextMenuEvent shows.
  windowMenu_ = new QMenu(this);
  windowMenu_->addSeparator();
  QAction* about = windowMenu_->addAction(QString::fromStdString(text));
  // The command is kept on the action and also captured for OnSysCommand.
  about->setData(command);
  connect(about, &QAction::triggered, this, [this, command] { presenter_.OnSysCommand(command); });
}

void CMainDlg::ShowAboutBox() {
  // Modal; returns when the box closes, and it is destroyed here.
  CAboutDlg about(this);
  about.exec();
}

void CMainDlg::SetWindowIcon() { setWindowIcon(AppIcon()); }

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
  // Until AddAboutMenuItem has run, a right-click shows nothing.
  if (windowMenu_ == nullptr) return;
  windowMenu_->popup(event->globalPos());
}

void CMainDlg::SetUpModuleList(const std::vector<std::string>& headings,
                               const std::vector<int>& widths) {
  QTableView* list = ui_->IDC_MODULE_LIST;
  model_.setHeadings(headings);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  list->setWordWrap(false);
  list->verticalHeader()->hide();
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Fixed rows of the font's height plus six pixels.
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  list->horizontalHeader()->setHighlightSections(false);
  list->horizontalHeader()->setStretchLastSection(false);
  // Frame, columns and a vertical scroll bar: with a 1-pixel frame and widths 120, 110, 130 the
  // minimum is 2 + 360 + the style's scroll bar extent.
  int width = 2 * list->frameWidth();
  for (std::size_t column = 0; column < widths.size(); ++column) {
    list->setColumnWidth(static_cast<int>(column), widths[column]);
    width += widths[column];
  }
  list->setMinimumWidth(width + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void CMainDlg::AddAdapterEntries(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    ui_->IDC_ADAPTER->addItem(QString::fromStdString(entry));
  }
  // Selects the first entry; setCurrentIndex does not emit activated, so OnAdapterChanged is not
  // called here.
  if (!entries.empty()) ui_->IDC_ADAPTER->setCurrentIndex(0);
}

bool CMainDlg::SelectAdapter(const QString& device) {
  const int index = presenter_.SelectAdapterByDevice(device.toStdString());
  // The presenter's index is checked against the combo box: -1, or an index past its entries,
  // returns false and leaves the choice as it was.
  if (index < 0 || index >= ui_->IDC_ADAPTER->count()) return false;
  ui_->IDC_ADAPTER->setCurrentIndex(index);
  return true;
}

void CMainDlg::ConnectEvents() {
  // Every connection has this window as context, so it is cut when the window is destroyed.
  MainDlgPresenter* p = &presenter_;
  connect(ui_->IDC_SAVE_PARAMS, &QPushButton::clicked, this, [p] { p->OnSaveParams(); });
  connect(ui_->IDC_SEARCH_MODULE, &QPushButton::clicked, this, [p] { p->OnSearch(); });
  connect(ui_->IDC_RESET_MODULE, &QPushButton::clicked, this, [p] { p->OnResetModule(); });
  connect(ui_->IDC_SET_MODULE, &QPushButton::clicked, this, [p] { p->OnWriteConfig(); });
  connect(ui_->IDC_MODULE_LIST, &QTableView::doubleClicked, this, [p] { p->OnReadConfig(); });
  // activated fires only on a user's choice, not on setCurrentIndex; the presenter gets the index
  // and the entry count.
  connect(ui_->IDC_ADAPTER, &QComboBox::activated, this,
          [this](int index) { presenter_.OnAdapterChanged(index, ui_->IDC_ADAPTER->count()); });
}

// Enter on a focused button clicks it; anywhere else the presenter reads the form and the window
// closes when it reads. Esc and the close box close without reading.
void CMainDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // A focused disabled button takes Enter and does nothing.
  if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
    if (button->isEnabled()) button->click();
    return;
  }
  // The window closes only when the presenter's OnEnter returns true.
  if (presenter_.OnEnter()) accept();
}

// Every widget named after a control identifier is that control.
void CMainDlg::MapControls() {
  // findChildren searches the whole tree. A name that is not a control identifier gives a negative
  // id and is skipped; two widgets with one name leave the later one in the map.
  for (QWidget* widget : findChildren<QWidget*>()) {
    const int id = ControlIdByName(widget->objectName().toStdString());
    if (id < 0) continue;
    widget->setProperty("controlId", id);
    controls_[id] = widget;
  }
}

bool CMainDlg::ReadParameterForm(ModuleParams& form) {
  const std::optional<ModuleParams> read = presenter_.ReadParameterForm();
  // On failure the caller's form is left unchanged.
  if (read) form = *read;
  return read.has_value();
}

QWidget* CMainDlg::control(int id) const {
  const auto it = controls_.find(id);
  // nullptr for an unmapped id; the methods below pass it to qobject_cast, which yields null, so
  // they do nothing.
  return it == controls_.end() ? nullptr : it->second;
}

void CMainDlg::SetWindowCaption(const std::string& text) {
  setWindowTitle(QString::fromStdString(text));
}

void CMainDlg::SetControlText(int id, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  QWidget* widget = control(id);
  // Only edits, labels, buttons and group boxes take text; for any other widget, such as a combo
  // box or an address field, the call does nothing.
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(shown);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(shown);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(shown);
    // Buttons also get the text as their accessible name.
    button->setAccessibleName(shown);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(shown);
  }
}

std::string CMainDlg::ControlText(int id) const {
  QWidget* widget = control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText().toStdString();
  // Any other widget, and an unmapped id, reads as an empty string.
  return {};
}

void CMainDlg::EnableControl(int id, bool enabled) {
  if (QWidget* widget = control(id)) widget->setEnabled(enabled);
}

void CMainDlg::LimitText(int id, int characters) {
  if (auto* edit = qobject_cast<QLineEdit*>(control(id))) edit->setMaxLength(characters);
}

void CMainDlg::FocusControl(int id) {
  QWidget* widget = control(id);
  if (widget == nullptr) return;
  activateWindow();  // as the owner of a closed message box gets the keyboard back
  widget->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

int CMainDlg::FocusedControl() const {
  // The window's focus child even while it is inactive; a part of a control counts as the
  // control (an address field's octet).
  for (const QWidget* w = focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
    for (const auto& [id, widget] : controls_) {
      if (widget == w) return id;
    }
  }
  // 0 when no mapped control holds the focus.
  return 0;
}

void CMainDlg::RestoreFocus(int id) {
  // An inactive window keeps it for when the user comes back; nothing is raised.
  if (QWidget* widget = control(id)) widget->setFocus(Qt::OtherFocusReason);
}

void CMainDlg::ShowMessageBox(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramName),
                  QString::fromStdString(text), QMessageBox::Ok, this);
  // Plain text, so a message is never read as markup; exec blocks until OK.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int CMainDlg::ModuleRowCount() const { return model_.heldRowCount(); }

ModuleRow CMainDlg::GetModuleRow(int row) const {
  // An out-of-range row reads as a default ModuleRow.
  return row >= 0 && row < model_.heldRowCount() ? model_.row(row) : ModuleRow{};
}

void CMainDlg::SetModuleRow(int row, const ModuleRow& contents) { model_.setRow(row, contents); }

void CMainDlg::AppendModuleRows(std::vector<ModuleRow>&& rows) {
  model_.appendRows(std::move(rows));
}

void CMainDlg::ClearModuleRows() { model_.clear(); }

void CMainDlg::MarkModuleRows(const std::vector<MarkedRow>& marked) { model_.mark(marked); }

int CMainDlg::SelectedModuleRow() const {
  int first = -1;
  // The lowest selected row, or -1 when none is selected.
  for (const QModelIndex& index : ui_->IDC_MODULE_LIST->selectionModel()->selectedRows()) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  return first;
}

int CMainDlg::WorkModeIndex() const { return ui_->field_mode->currentIndex(); }

void CMainDlg::SetWorkModeIndex(int index) { ui_->field_mode->setCurrentIndex(index); }

int CMainDlg::WorkModeItemData(int index) const { return ui_->field_mode->itemData(index).toInt(); }

void CMainDlg::SetWorkModeItemData(int index, int data) {
  ui_->field_mode->setItemData(index, data);
}

std::uint32_t CMainDlg::Address(int id) const {
  auto* field = qobject_cast<Ipv4Field*>(control(id));
  // 0 for an id that is not an address field, the same value as 0.0.0.0.
  return field != nullptr ? field->address() : 0;
}

void CMainDlg::SetAddress(int id, std::uint32_t address) {
  if (auto* field = qobject_cast<Ipv4Field*>(control(id))) field->setAddress(address);
}

// Tasks queued to this object are dropped by Qt once it is destroyed; the exchange is detached
// before that, so nothing is posted after.
void CMainDlg::PostToUiThread(std::function<void()> task) {
  // Queued: the task runs later from the event loop, on the thread that owns this window, whatever
  // thread posts it.
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace nw
