#include "main_dlg.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#include "about_dlg.h"
#include "app_icon.h"
#include "host/settings.h"
#include "module_name_validator.h"
#include "operations/addressed_commands.h"
#include "operations/search.h"
#include "operations/settings_commands.h"
#include "protocol/debug_trace.h"
#include "protocol/text_catalogue.h"
#include "ui_main_dlg.h"

namespace nw {
namespace {

constexpr int kColumnWidths[] = {115, 125, 131};
constexpr int kCommPortChars = 5;

}  // namespace

CMainDlg::CMainDlg(MainDlgOptions options, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::CMainDlg>()),
      options_(std::move(options)),
      ctx_(*this, options_.timing) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  MapControls();
  SizeBoxes();
  ui_->IDC_MODULE_LIST->setModel(&model_);
  ui_->IDC_MODULE_NAME->setValidator(new ModuleNameValidator(ui_->IDC_MODULE_NAME));
  ConnectEvents();
  SetTabOrder();
}

CMainDlg::~CMainDlg() {
  // First of all: no exchange may reach this window any more.
  ctx_.Detach();
}

void CMainDlg::setVisible(bool visible) {
  if (visible && !initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

void CMainDlg::OnInitDialog() {
  PushForm();
  DebugTrace("OnInitDialog.\n");
  BuildWindowMenu();
  UseChinese = options_.chooseLanguage ? options_.chooseLanguage() : LocaleIsSimplifiedChinese();
  setWindowIcon(AppIcon());
  LoadSettings(*this, SettingsDirectory());
  SetUpModuleList();
  for (int i = 0; i < ui_->IDC_WORK_MODE->count(); ++i) ui_->IDC_WORK_MODE->setItemData(i, i);
  FillAdapterList();
  DebugTrace("OnInitDialog end.\n");
  ui_->IDC_LOCAL_PORT->setMaxLength(kCommPortChars);
  ui_->IDC_DEVICE_PORT->setMaxLength(kCommPortChars);
  ui_->IDC_LOCAL_PORT->setText(QStringLiteral("60000"));
  ui_->IDC_DEVICE_PORT->setText(QStringLiteral("50000"));
  ApplyLanguage();
  ui_->IDC_SEARCH_MODULE->setFocus(Qt::OtherFocusReason);
  if (options_.afterInit) options_.afterInit(*this);
}

// Qt cannot add items to the window manager's menu on X11 or Wayland, so the item lives in the
// window's context menu.
void CMainDlg::BuildWindowMenu() {
  const QString text = QString::fromUtf8(Text(TextId::AboutMenuItem));
  if (text.isEmpty()) return;
  windowMenu_ = new QMenu(this);
  windowMenu_->addSeparator();
  QAction* about = windowMenu_->addAction(text);
  about->setData(IDM_ABOUTBOX);
  connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
}

void CMainDlg::OnSysCommand(unsigned command) {
  if ((command & 0xFFF0) != IDM_ABOUTBOX) return;
  CAboutDlg about(this);
  about.exec();
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) {
  if (windowMenu_ == nullptr) return;
  windowMenu_->popup(event->globalPos());
}

void CMainDlg::SetUpModuleList() {
  QTableView* list = ui_->IDC_MODULE_LIST;
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  list->setWordWrap(false);
  list->verticalHeader()->hide();
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  list->horizontalHeader()->setHighlightSections(false);
  list->horizontalHeader()->setStretchLastSection(false);
  for (int column = 0; column < ModuleListModel::kColumnCount; ++column) {
    list->setColumnWidth(column, kColumnWidths[column]);
  }
  int width = 2 * list->frameWidth();
  for (int w : kColumnWidths) width += w;
  list->setMinimumWidth(width + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void CMainDlg::FillAdapterList() {
  std::vector<std::string> entries;
  EnumerateAdapters(ctx_, 0, &entries, options_.adapters);
  for (const std::string& entry : entries) {
    ui_->IDC_ADAPTER->addItem(QString::fromStdString(entry));
  }
  if (!entries.empty()) ui_->IDC_ADAPTER->setCurrentIndex(0);
}

bool CMainDlg::SelectAdapter(const QString& device) {
  const auto adapters = options_.adapters();
  if (!adapters) return false;
  for (std::size_t i = 0; i < adapters->size(); ++i) {
    if (QString::fromStdString((*adapters)[i].device) != device) continue;
    if (static_cast<int>(i) >= ui_->IDC_ADAPTER->count()) return false;
    ui_->IDC_ADAPTER->setCurrentIndex(static_cast<int>(i));
    OnAdapterChanged(ctx_, static_cast<int>(i), ui_->IDC_ADAPTER->count(), options_.adapters);
    return true;
  }
  return false;
}

void CMainDlg::ConnectEvents() {
  connect(ui_->IDC_SAVE_PARAMS, &QPushButton::clicked, this,
          [this] { SaveSettings(*this, SettingsDirectory()); });
  connect(ui_->IDC_SEARCH_MODULE, &QPushButton::clicked, this, [this] { OnSearch(ctx_); });
  connect(ui_->IDC_RESET_MODULE, &QPushButton::clicked, this, [this] { OnResetModule(ctx_); });
  connect(ui_->IDC_SET_MODULE, &QPushButton::clicked, this, [this] { OnWriteConfig(ctx_); });
  connect(ui_->IDC_MODULE_LIST, &QTableView::doubleClicked, this, [this] { OnReadConfig(ctx_); });
  connect(ui_->IDC_ADAPTER, &QComboBox::activated, this, [this](int index) {
    OnAdapterChanged(ctx_, index, ui_->IDC_ADAPTER->count(), options_.adapters);
  });
}

std::optional<std::string> CMainDlg::SettingsDirectory() const {
  return options_.settingsDirectory ? options_.settingsDirectory() : GetModuleDirectory();
}

// Enter on a focused button clicks it; anywhere else it reads the form and closes the window
// when the form reads. Esc and the close box close without reading.
void CMainDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
    if (button->isEnabled()) button->click();
    return;
  }
  ModuleParams form;
  if (ReadParameterForm(form)) accept();
}

}  // namespace nw
