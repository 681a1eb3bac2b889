// The main window without the network: controls, captions, limits, keys and the form.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "about_dlg.h"
#include "gui_test_support.h"
#include "ipv4_field.h"
#include "protocol/codepage.h"
#include "support/language.h"
#include "text/status_text.h"
#include "text/system_locale.h"
#include "text/text_catalogue.h"

using namespace nw;
using nw::test::MessageBoxCatcher;

namespace {

NetworkAdapter FakeAdapter(const std::string& name, const std::string& ip) {
  NetworkAdapter a;
  a.description = name + " (" + ip + ")";
  a.ip = ip;
  a.device = name;
  return a;
}

}  // namespace

// Each private slot runs as one test, with init before it and cleanup after it. Tests that need a
// window call Open, so every test starts from a fresh window and a fresh directory.
class MainDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void controlsAndIdentifiers_data();
  void controlsAndIdentifiers();
  void everyFieldHasItsControls();
  void captions_data();
  void captions();
  void columnHeadings_data();
  void columnHeadings();
  void workModeEntries();
  void moduleListSetUp();
  void manyRowsInsertAtOnce();
  void rowsSoonAfterAnInsertionWaitForTheInterval();
  void markedRowsAndPlainTooltips();
  void commPortBoxes_data();
  void commPortBoxes();
  void moduleNameLimit_data();
  void moduleNameLimit();
  void formRoundTrip_data();
  void formRoundTrip();
  void workModeWithoutSelection_data();
  void workModeWithoutSelection();
  void badPortBox_data();
  void badPortBox();
  void initialFocusAndTabOrder();
  void enterRightAfterStartSearches();
  void enterKey();
  void dialogsOpenCentred();
  void escapeCloses();
  void accessibleNames();
  void aboutBox_data();
  void aboutBox();
  void adapterList();

 private:
  // Builds the window from the test options for the temporary directory and the chosen language,
  // swaps in the given adapter lister (loopback only by default) and requires the window to come
  // up shown and active.
  void Open(bool chinese = false, AdapterLister adapters = nw::test::LoopbackOnly);
  // Looks a child of the open window up by object name and returns null when there is none; Open
  // must have run first, since window_ is dereferenced.
  template <typename T>
  T* Find(const char* name) const {
    return window_->findChild<T*>(QString::fromLatin1(name));
  }

  // A new temporary directory for each test, whose path goes into the window's options; anything
  // the window writes there is confined to that test and removed when the directory is destroyed.
  std::unique_ptr<QTemporaryDir> dir_;
  // The window under test, owned here. A second Open builds the new window before the old one is
  // destroyed by the assignment.
  std::unique_ptr<CMainDlg> window_;
};

// Replaces the previous test's directory; cleanup has already destroyed the window that was given
// it.
void MainDlgTest::init() { dir_ = std::make_unique<QTemporaryDir>(); }

// Destroying the window here means it never outlives the directory that the next init replaces.
void MainDlgTest::cleanup() { window_.reset(); }

void MainDlgTest::Open(bool chinese, AdapterLister adapters) {
  // The options carry the directory path and the language; only the adapter lister is overridden
  // afterwards.
  MainDlgOptions options = nw::test::TestOptions(dir_->path(), chinese);
  options.adapters = std::move(adapters);
  window_ = std::make_unique<CMainDlg>(options);
  QVERIFY(nw::test::ShowActive(*window_));
}

// Each row pairs an object name with a control identifier and the class the widget must inherit.
// Field boxes are named field_<key>, and the other controls by their identifier name.
void MainDlgTest::controlsAndIdentifiers_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("kind");
  const std::tuple<const char*, int, const char*> rows[] = {
      {"IDC_SEARCH_MODULE", IDC_SEARCH_MODULE, "QPushButton"},
      {"IDC_MODULE_LIST", IDC_MODULE_LIST, "QTableView"},
      {"IDC_SET_MODULE", IDC_SET_MODULE, "QPushButton"},
      {"field_name", IDC_MODULE_NAME, "QLineEdit"},
      {"field_mode", IDC_WORK_MODE, "QComboBox"},
      {"field_ip", IDC_MODULE_IP, "nw::Ipv4Field"},
      {"field_mask", IDC_SUBNET_MASK, "nw::Ipv4Field"},
      {"field_gateway", IDC_GATEWAY, "nw::Ipv4Field"},
      {"field_port", IDC_MODULE_PORT, "QLineEdit"},
      {"field_target_ip", IDC_TARGET_IP, "nw::Ipv4Field"},
      {"field_target_port", IDC_TARGET_PORT, "QLineEdit"},
      {"IDC_RESET_MODULE", IDC_RESET_MODULE, "QPushButton"},
      {"IDC_SAVE_PARAMS", IDC_SAVE_PARAMS, "QPushButton"},
      {"IDC_STATUS", IDC_STATUS, "QLabel"},
      {"IDC_ADAPTER", IDC_ADAPTER, "QComboBox"},
      {"IDC_LOCAL_PORT", IDC_LOCAL_PORT, "QLineEdit"},
      {"IDC_DEVICE_PORT", IDC_DEVICE_PORT, "QLineEdit"},
  };
  for (const auto& [name, id, kind] : rows) {
    // The object name doubles as the row tag, so a failure report names the control.
    QTest::newRow(name) << QString::fromLatin1(name) << static_cast<int>(id)
                        << QString::fromLatin1(kind);
  }
}

// The widget must be found by name and be of the right class. Its controlId property must equal
// the identifier, and control(id) must return that same widget, so lookups by name and by
// identifier agree.
void MainDlgTest::controlsAndIdentifiers() {
  QFETCH(QString, name);
  QFETCH(int, id);
  QFETCH(QString, kind);
  Open();
  QWidget* widget = window_->findChild<QWidget*>(name);
  QVERIFY2(widget != nullptr, qPrintable(name));
  // inherits compares meta-object class names, which include the namespace, hence "nw::Ipv4Field"
  // in the rows.
  QVERIFY2(widget->inherits(kind.toLatin1().constData()), widget->metaObject()->className());
  QCOMPARE(widget->property("controlId").toInt(), id);
  QCOMPARE(window_->control(id), widget);
}

// Maps a field kind to the class its box must have; text and port fields both use a plain edit
// box.
static const char* ClassOfKind(FieldKind kind) {
  switch (kind) {
    case FieldKind::kWorkMode:
      return "QComboBox";
    case FieldKind::kIpv4:
      return "nw::Ipv4Field";
    case FieldKind::kText:
    case FieldKind::kPort:
      return "QLineEdit";
  }
  return "";
}

// Every field of the table has a box of its kind and a label that names it, whatever the field.
void MainDlgTest::everyFieldHasItsControls() {
  Open();
  // Walks the whole field table, so a field added there fails this test unless the window also
  // builds its box and label.
  for (const FieldSpec& spec : kModuleFields) {
    // The key is taken with an explicit length rather than as a terminated string, which suits a
    // view that is not null-terminated.
    const QString key = QString::fromLatin1(spec.key.data(), static_cast<int>(spec.key.size()));
    QWidget* box = window_->findChild<QWidget*>(QStringLiteral("field_") + key);
    auto* label = window_->findChild<QLabel*>(QStringLiteral("label_") + key);
    QVERIFY2(box != nullptr && label != nullptr, qPrintable(key));
    QVERIFY2(box->inherits(ClassOfKind(spec.kind)), qPrintable(key));
    // Open defaults to English, so the label must carry the English text of the field's label
    // identifier.
    QCOMPARE(label->text(), QString::fromUtf8(Text(FieldLabel(spec.field), Language::kEnglish)));
    // An address field's label is the buddy of its first box.
    QVERIFY2(label->buddy() == box || box->isAncestorOf(label->buddy()), qPrintable(key));
  }
}

// Every row yields two test rows, one per language, tagged for example "en IDC_SEARCH_MODULE" and
// "zh IDC_SEARCH_MODULE". The two port boxes expect the same default in both languages, and the
// CMainDlg row checks the window title.
void MainDlgTest::captions_data() {
  QTest::addColumn<bool>("chinese");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  struct Row {
    const char* name;
    const char* english;
    const char* chinese;
  };
  const Row rows[] = {
      {"IDC_SEARCH_MODULE", "SEARCH MODULE", "搜索模块"},
      {"IDC_SET_MODULE", "SET MODULE", "配置模块"},
      {"IDC_RESET_MODULE", "RESET MODULE", "复位模块"},
      {"IDC_SAVE_PARAMS", "SAVE PARAMETER", "保存软件参数配置"},
      {"IDC_NETWORK_GROUP", "Network Parameter", "网络参数配置"},
      {"label_mode", "Work Mode:", "工作模式:"},
      {"label_port", "Module Port:", "模块端口:"},
      {"label_ip", "Module IP:", "模块IP:"},
      {"label_mask", "Subnet Mask:", "子网掩码:"},
      {"label_gateway", "Def Gateway:", "默认网关:"},
      {"label_target_ip", "Target IP:", "目的IP:"},
      {"label_target_port", "Target Port:", "目的端口:"},
      {"IDC_OPERATION_GROUP", "Operation", "操作"},
      {"IDC_MODULE_LIST_GROUP", "Module List", "模块列表"},
      {"IDC_DOUBLE_CLICK_HINT",
       "Double click to obtain the configuration of the corresponding module",
       "双击模块列表中的模块，可以获取对应模块的配置"},
      {"IDC_STATUS", "Operation Status:...", "操作状态:..."},
      {"label_name", "Module Name:", "模块名:"},
      {"IDC_ADAPTER_LABEL", "Adapter:", "适配器:"},
      {"IDC_LOCAL_PORT_LABEL", "Comm Port_PC:", "本地通信端口:"},
      {"IDC_DEVICE_PORT_LABEL", "Comm Port_DEV:", "模块通信端口:"},
      {"IDC_LOCAL_PORT", "60000", "60000"},
      {"IDC_DEVICE_PORT", "50000", "50000"},
      {"CMainDlg", "ORV_Nodewright_V1.20", "ORV NET网络参数配置工具_V1.20"},
  };
  for (bool chinese : {false, true}) {
    for (const Row& r : rows) {
      QTest::addRow("%s %s", chinese ? "zh" : "en", r.name)
          << chinese << QString::fromLatin1(r.name)
          << QString::fromUtf8(chinese ? r.chinese : r.english);
    }
  }
}

// The caption a widget shows: a title, a button or label text, or a box's contents.
static QString Shown(QWidget* w) {
  // The window test comes first, so the dialog itself reports its title. Any widget of an unlisted
  // kind yields an empty string, which fails against every caption here.
  if (w->isWindow()) return w->windowTitle();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

void MainDlgTest::captions() {
  QFETCH(bool, chinese);
  QFETCH(QString, name);
  QFETCH(QString, caption);
  Open(chinese);
  // findChild searches only below the window, so the window's own name has to be special-cased.
  QWidget* widget =
      name == QLatin1String("CMainDlg") ? window_.get() : window_->findChild<QWidget*>(name);
  QVERIFY(widget != nullptr);
  QCOMPARE(Shown(widget), caption);
}

void MainDlgTest::columnHeadings_data() {
  QTest::addColumn<bool>("chinese");
  QTest::addColumn<QStringList>("headings");
  QTest::newRow("en") << false << QStringList{"Name", "IP", "MAC"};
  QTest::newRow("zh") << true << QStringList{"模块名", "模块IP", "模块MAC"};
}

void MainDlgTest::columnHeadings() {
  QFETCH(bool, chinese);
  QFETCH(QStringList, headings);
  Open(chinese);
  auto* list = Find<QTableView>("IDC_MODULE_LIST");
  // The list has exactly three columns, with headings in the window's language.
  QCOMPARE(list->model()->columnCount(), 3);
  for (int c = 0; c < 3; ++c) {
    QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
  }
}

void MainDlgTest::workModeEntries() {
  // The mode names are the same in both languages. Each entry's data equals its position, 0 to 3.
  for (bool chinese : {false, true}) {
    Open(chinese);
    auto* modes = Find<QComboBox>("field_mode");
    const QStringList expected{"TCP_Server", "TCP_Client", "UDP_Server", "UDP_Client"};
    QCOMPARE(modes->count(), expected.size());
    for (int i = 0; i < modes->count(); ++i) {
      QCOMPARE(modes->itemText(i), expected[i]);
      QCOMPARE(modes->itemData(i).toInt(), i);
    }
  }
}

// Fixed column widths, grid, single-row selection and no Tab focus. SelectedModuleRow is -1 while
// nothing is selected and again after a clear.
void MainDlgTest::moduleListSetUp() {
  Open();
  auto* list = Find<QTableView>("IDC_MODULE_LIST");
  const int widths[] = {115, 125, 131};
  for (int c = 0; c < 3; ++c) QCOMPARE(list->columnWidth(c), widths[c]);
  QVERIFY(list->showGrid());
  QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
  QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
  // With the Tab bit cleared the list is skipped by Tab, which is why initialFocusAndTabOrder
  // never visits it.
  QVERIFY(!(list->focusPolicy() & Qt::TabFocus));
  window_->AppendModuleRows(
      {{"A", "1.1.1.1", "02:00:00:00:00:01"}, {"B", "1.1.1.2", "02:00:00:00:00:02"}});
  QCOMPARE(window_->SelectedModuleRow(), -1);
  list->selectRow(1);
  QCOMPARE(window_->SelectedModuleRow(), 1);
  list->selectRow(0);
  QCOMPARE(window_->SelectedModuleRow(), 0);
  // Selecting row 0 after row 1 leaves one selected row, as single selection requires.
  QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
  window_->ClearModuleRows();
  QCOMPARE(window_->ModuleRowCount(), 0);
  QCOMPARE(window_->SelectedModuleRow(), -1);
}

// Ten thousand rows appended in one call must produce a single rowsInserted signal.
void MainDlgTest::manyRowsInsertAtOnce() {
  Open();
  QSignalSpy inserted(&window_->moduleList(), &QAbstractItemModel::rowsInserted);
  std::vector<ModuleRow> rows;
  for (int i = 0; i < 10000; ++i) {
    // Names are unique while addresses repeat every 256 rows. The last two MAC bytes hold the high
    // and low bytes of i: for i = 9999 (0x270F) they are 0x27 and 0x0F, and the address ends in
    // 15.
    rows.push_back({"M" + std::to_string(i), "10.0.0." + std::to_string(i % 256),
                    FormatMacText({2, 0, 0, 0, static_cast<std::uint8_t>(i >> 8),
                                   static_cast<std::uint8_t>(i)})});
  }
  // An explicit copy is passed so that rows stays intact for the comparisons below.
  window_->AppendModuleRows(std::vector<ModuleRow>(rows));
  QCOMPARE(inserted.size(), 1);
  QCOMPARE(window_->ModuleRowCount(), 10000);
  QCOMPARE(window_->GetModuleRow(9999), rows.back());
  // Replacing row 5 must leave its neighbour, row 4, as it was.
  window_->SetModuleRow(5, {"renamed", "9.9.9.9", rows[5].mac});
  QCOMPARE(window_->GetModuleRow(5).name, std::string("renamed"));
  QCOMPARE(window_->GetModuleRow(4), rows[4]);
}

// Rows that come within the interval of the last insertion are held, then inserted as one; the
// window counts and reads them meanwhile, and marking (the end of a search) shows them at once.
void MainDlgTest::rowsSoonAfterAnInsertionWaitForTheInterval() {
  Open();
  const QAbstractItemModel& shown = window_->moduleList();
  QSignalSpy inserted(&shown, &QAbstractItemModel::rowsInserted);
  const ModuleRow a{"A", "1.1.1.1", "02:00:00:00:00:01"};
  const ModuleRow b{"B", "1.1.1.2", "02:00:00:00:00:02"};
  const ModuleRow c{"C", "1.1.1.3", "02:00:00:00:00:03"};
  QElapsedTimer clock;
  clock.start();
  // The first append is inserted at once. The next two fall within the interval and are held.
  window_->AppendModuleRows({a});
  window_->AppendModuleRows({b});
  window_->AppendModuleRows({c});
  // Measured after the three appends: only if they took less than the interval are the signal
  // counts below certain.
  const bool keptUp = clock.elapsed() < ModuleListModel::kInsertIntervalMs;
  // Count and lookup see held rows too, while the shown model still has a single row.
  QCOMPARE(window_->ModuleRowCount(), 3);
  QCOMPARE(window_->GetModuleRow(2), c);
  if (keptUp) {  // a machine stalled past the interval may rightly have inserted each
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(shown.rowCount(), 1);
  }
  // The held rows arrive through the event loop after the interval, which QTRY_COMPARE lets run
  // while it polls. Their arrival adds one more insertion signal.
  QTRY_COMPARE(shown.rowCount(), 3);
  if (keptUp) QCOMPARE(inserted.size(), 2);
  QCOMPARE(shown.data(shown.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("B"));

  // Appended soon after the last insertion, so this row is held until the mark below flushes it.
  window_->AppendModuleRows({a});
  window_->MarkModuleRows({{3, kConflictSharedIp}});  // shows what is held, then marks it
  // Row index 3 exists only because marking first inserted the held row, giving four shown rows.
  QCOMPARE(shown.rowCount(), 4);
  QVERIFY(shown.data(shown.index(3, 0), Qt::BackgroundRole).isValid());

  // Held again, then dropped by the clear along with the rows already shown.
  window_->AppendModuleRows({b});
  window_->ClearModuleRows();  // held rows go too
  QCOMPARE(window_->ModuleRowCount(), 0);
  window_->AppendModuleRows({c});  // the first after a clear: at once
  QCOMPARE(shown.rowCount(), 1);
  QCOMPARE(window_->GetModuleRow(0), c);
}

// A module's name is shown as it is, never as markup; a marked row keeps its texts and is tinted,
// its tooltip saying why in the presenter's words, one reason a line.
void MainDlgTest::markedRowsAndPlainTooltips() {
  // Three rows, a name that looks like markup, and marks with one, several or an out-of-range row.
  Open();
  window_->AppendModuleRows({{"<b>x</b>&amp;", "10.0.0.1", "02:00:00:00:00:01"},
                             {"plain", "10.0.0.2", "02:00:00:00:00:02"},
                             {"third", "10.0.0.3", "02:00:00:00:00:03"}});
  const ConflictFlags flags = kConflictSharedIp | kConflictOutsideSubnet;
  // Index 7 is past the three rows and must be tolerated. Row 2 carries one flag and row 0 carries
  // two.
  window_->MarkModuleRows({{0, flags}, {2, kConflictUnreadableIp}, {7, kConflictSharedMac}});
  const QAbstractItemModel& m = window_->moduleList();
  const QModelIndex name = m.index(0, 0);
  // The display text is the raw name, with no markup interpretation.
  QCOMPARE(m.data(name, Qt::DisplayRole).toString(), QStringLiteral("<b>x</b>&amp;"));
  QVERIFY(m.data(name, Qt::BackgroundRole).isValid());
  QVERIFY(!m.data(m.index(1, 0), Qt::BackgroundRole).isValid());
  // Column 2 of row 2 is tinted too, so a mark covers the whole row and not just the name cell.
  QVERIFY(m.data(m.index(2, 2), Qt::BackgroundRole).isValid());
  const QString tip = m.data(name, Qt::ToolTipRole).toString();
  // The tooltip is rich text with the name escaped: "<" becomes "&lt;", and the literal "&amp;"
  // becomes "&amp;amp;".
  QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;&amp;amp;")), qPrintable(tip));
  const QString why = QString::fromStdString(window_->presenter().ModuleRowWarning(flags));
  // Two flags give a warning of at least two lines. Each line must appear escaped and preceded by
  // <br> in the tooltip.
  QVERIFY2(why.contains(QLatin1Char('\n')), qPrintable(why));
  for (const QString& sentence : why.split(QLatin1Char('\n'))) {
    QVERIFY2(tip.contains(QStringLiteral("<br>") + sentence.toHtmlEscaped()), qPrintable(tip));
  }
  // An unmarked cell's tooltip is just its text, in a paragraph that preserves white space.
  QCOMPARE(m.data(m.index(1, 1), Qt::ToolTipRole).toString(),
           QStringLiteral("<p style='white-space:pre'>10.0.0.2</p>"));
  window_->ClearModuleRows();
  window_->AppendModuleRows({{"again", "10.0.0.3", "02:00:00:00:00:03"}});
  // Clearing drops marks too, so the new row 0 is not tinted even though the old row 0 was.
  QVERIFY(!m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
}

// Both comm port boxes take five characters; a sixth typed one is dropped.
void MainDlgTest::commPortBoxes_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  for (const char* name : {"IDC_LOCAL_PORT", "IDC_DEVICE_PORT"}) {
    QTest::addRow("%s five", name) << name << "12345"
                                   << "12345";
    QTest::addRow("%s sixth refused", name) << name << "123456"
                                            << "12345";
  }
}

void MainDlgTest::commPortBoxes() {
  QFETCH(QString, name);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  Open();
  auto* box = window_->findChild<QLineEdit*>(name);
  nw::test::Retype(box, typed);
  // The box shows the typed text cut to the five characters it accepts.
  QCOMPARE(box->text(), shown);
}

// The rows imply a 21-byte name limit in the language's code page, with each Han character taking
// two bytes. Ten Han characters fill 20 bytes, and an eleventh would need 22. Nineteen x's plus
// one Han character make exactly 21 bytes, while twenty plus one make 22 and the Han character is
// refused. Accented Latin stays one byte each, and in English a Han character is dropped, leaving
// "AB".
void MainDlgTest::moduleNameLimit_data() {
  QTest::addColumn<bool>("chinese");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  const QString latin21(21, QLatin1Char('A'));
  const QString han10(10, QChar(0x4E2D));
  QTest::newRow("21 Latin") << false << latin21 << latin21;
  QTest::newRow("22nd Latin refused") << false << latin21 + "B" << latin21;
  QTest::newRow("accented Latin counts one byte")
      << false << QString(21, QChar(0xE9)) << QString(21, QChar(0xE9));
  QTest::newRow("Chinese has no place in English")
      << false << "AB" + QString(QChar(0x4E2D)) << "AB";
  QTest::newRow("10 Chinese") << true << han10 << han10;
  QTest::newRow("11th Chinese refused") << true << han10 + QChar(0x6587) << han10;
  QTest::newRow("mixed to 21 bytes") << true << QString(19, QLatin1Char('x')) + QChar(0x4E2D)
                                     << QString(19, QLatin1Char('x')) + QChar(0x4E2D);
  QTest::newRow("mixed past 21 bytes")
      << true << QString(20, QLatin1Char('x')) + QChar(0x4E2D) << QString(20, QLatin1Char('x'));
}

void MainDlgTest::moduleNameLimit() {
  QFETCH(bool, chinese);
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  Open(chinese);
  auto* box = Find<QLineEdit>("field_name");
  nw::test::Retype(box, typed);
  QCOMPARE(box->text(), shown);
  ModuleParams form;
  // Reading the form encodes the shown text in the language's code page; value() requires that
  // conversion to succeed for every accepted text.
  QVERIFY(window_->ReadParameterForm(form));
  QCOMPARE(form.name,
           Utf8ToModuleBytes(shown.toStdString(), LanguageCodePage(nw::test::LanguageOf(chinese)))
               .value());
  QVERIFY(form.name.size() <= kNameSize);
}

void MainDlgTest::formRoundTrip_data() {
  QTest::addColumn<bool>("chinese");
  QTest::addColumn<QString>("name");
  // Exactly 21 characters in English, and ten Han characters (20 bytes) in Chinese, both just
  // inside the limit.
  QTest::newRow("en") << false << "NET MODULE 21 bytes!!";
  QTest::newRow("zh") << true << QString::fromUtf8("网络模块一二三四五六");
}

void MainDlgTest::formRoundTrip() {
  QFETCH(bool, chinese);
  QFETCH(QString, name);
  Open(chinese);
  ModuleParams written;
  written.name =
      Utf8ToModuleBytes(name.toStdString(), LanguageCodePage(nw::test::LanguageOf(chinese)))
          .value();
  written.mode = 2;
  written.ip = 0xC0A80164;
  written.mask = 0xFFFF0000;
  written.gateway = 0x0A000001;
  written.port = 4001;
  written.targetIp = 0x08080808;
  written.targetPort = 65535;
  window_->WriteParameterForm(written);
  QCOMPARE(Find<QLineEdit>("field_name")->text(), name);
  QCOMPARE(Find<QLineEdit>("field_target_port")->text(), QStringLiteral("65535"));
  QCOMPARE(Find<QComboBox>("field_mode")->currentText(), QStringLiteral("UDP_Server"));
  QCOMPARE(Find<Ipv4Field>("field_mask")->text(), QStringLiteral("255.255.0.0"));
  ModuleParams read;
  QVERIFY(window_->ReadParameterForm(read));
  // Equality needs every field to survive the trip to widget text and back.
  QCOMPARE(read, written);
}

// An absent mode (-1) and one past the last entry (7) both leave the combo without a selection.
// Reading back then yields -1 rather than failing, while 3 selects the last entry.
void MainDlgTest::workModeWithoutSelection_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("index");
  QTest::newRow("none") << -1 << -1;
  QTest::newRow("above 3") << 7 << -1;
  QTest::newRow("last") << 3 << 3;
}

void MainDlgTest::workModeWithoutSelection() {
  QFETCH(int, mode);
  QFETCH(int, index);
  Open();
  ModuleParams form;
  form.mode = mode;
  window_->WriteParameterForm(form);
  QCOMPARE(Find<QComboBox>("field_mode")->currentIndex(), index);
  ModuleParams read;
  QVERIFY(window_->ReadParameterForm(read));
  QCOMPARE(read.mode, index);
}

// Non-digits, empty text, a negative number and 4294967296 (2^32) are all rejected with the same
// message in the window's language.
void MainDlgTest::badPortBox_data() {
  QTest::addColumn<bool>("chinese");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("message");
  const QString en = QStringLiteral("Please enter an unsigned integer.");
  const QString zh = QString::fromUtf8("请输入一个无符号整数。");
  QTest::newRow("target 12a") << false << "field_target_port"
                              << "12a" << en;
  QTest::newRow("target empty") << false << "field_target_port"
                                << "" << en;
  QTest::newRow("module negative") << false << "field_port"
                                   << "-1" << en;
  QTest::newRow("module too large") << false << "field_port"
                                    << "4294967296" << en;
  QTest::newRow("zh target 12a") << true << "field_target_port"
                                 << "12a" << zh;
}

void MainDlgTest::badPortBox() {
  QFETCH(bool, chinese);
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(QString, message);
  Open(chinese);
  auto* edit = window_->findChild<QLineEdit*>(box);
  edit->setText(text);
  // Focus is moved away first, so the later check shows the failed read itself put focus back on
  // the bad box.
  Find<QLineEdit>("field_name")->setFocus();
  ModuleParams form;
  // A prefilled name proves that a failed read leaves the form exactly as it was, with no fields
  // half written.
  form.name = "untouched";
  const ModuleParams before = form;
  // boxes.seen lists the message boxes raised while it exists; there must be one, titled
  // "nodewright" in either language.
  MessageBoxCatcher boxes;
  QVERIFY(!window_->ReadParameterForm(form));
  QCOMPARE(boxes.seen.size(), 1);
  QCOMPARE(boxes.seen[0].title, QStringLiteral("nodewright"));
  QCOMPARE(boxes.seen[0].text, message);
  // Focus changes may only land once events are processed, hence QTRY.
  QTRY_VERIFY(edit->hasFocus());
  QCOMPARE(form, before);
}

// The control a focused widget belongs to (an address field's first box counts as the field).
static QString ControlOf(QWidget* w) {
  for (; w != nullptr; w = w->parentWidget()) {
    const QString name = w->objectName();
    if (name.startsWith(QLatin1String("IDC_")) || name.startsWith(QLatin1String("field_"))) {
      return name;
    }
  }
  return {};
}

void MainDlgTest::initialFocusAndTabOrder() {
  Open();
  // Focus starts on the search button.
  QTRY_COMPARE(ControlOf(QApplication::focusWidget()), QStringLiteral("IDC_SEARCH_MODULE"));
  const QStringList expected = {"IDC_SET_MODULE",   "field_name",      "field_mode",
                                "field_ip",         "field_mask",      "field_gateway",
                                "field_port",       "field_target_ip", "field_target_port",
                                "IDC_RESET_MODULE", "IDC_SAVE_PARAMS", "IDC_ADAPTER",
                                "IDC_LOCAL_PORT",   "IDC_DEVICE_PORT", "IDC_SEARCH_MODULE"};
  QStringList visited;
  // Fifteen Tab presses visit every stop once; the last returns to the search button, proving the
  // cycle closes.
  for (int i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << ControlOf(QApplication::focusWidget());
  }
  QCOMPARE(visited, expected);
}

// Return with the search button focused clicks it once and leaves the window open. With free UDP
// ports and no module answering, the search ends with the receive-failed status.
void MainDlgTest::enterRightAfterStartSearches() {
  Open();
  Find<QLineEdit>("IDC_LOCAL_PORT")->setText(QString::number(nw::test::FreeUdpPort()));
  Find<QLineEdit>("IDC_DEVICE_PORT")->setText(QString::number(nw::test::FreeUdpPort()));
  QSignalSpy searched(Find<QPushButton>("IDC_SEARCH_MODULE"), &QPushButton::clicked);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(searched.size(), 1);
  QVERIFY(window_->isVisible());
  QVERIFY(nw::test::WaitIdle(*window_));
  QCOMPARE(nw::test::Status(*window_).toStdString(),
           ComposeStatus(Text(TextId::ReceiveFailed, Language::kEnglish), Language::kEnglish));
}

// Return clicks the save button and leaves the window open. In a field, Return with a bad target
// port raises one box, keeps the window and focuses the bad box. Once the port is valid, keypad
// Enter accepts the dialog.
void MainDlgTest::enterKey() {
  Open();
  QSignalSpy saved(Find<QPushButton>("IDC_SAVE_PARAMS"), &QPushButton::clicked);
  Find<QPushButton>("IDC_SAVE_PARAMS")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(saved.size(), 1);
  QVERIFY(window_->isVisible());

  auto* target = Find<QLineEdit>("field_target_port");
  target->setText(QStringLiteral("12a"));
  Find<QLineEdit>("field_name")->setFocus();
  QTRY_VERIFY(Find<QLineEdit>("field_name")->hasFocus());
  {
    MessageBoxCatcher boxes;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(boxes.seen.size(), 1);
  }
  QVERIFY(window_->isVisible());
  QTRY_VERIFY(target->hasFocus());

  target->setText(QStringLiteral("80"));
  Find<QLineEdit>("field_name")->setFocus();
  QTRY_VERIFY(Find<QLineEdit>("field_name")->hasFocus());
  // Keypad Enter is a separate key from Return and must also accept.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  QVERIFY(!window_->isVisible());
  QCOMPARE(window_->result(), int(QDialog::Accepted));
}

void MainDlgTest::dialogsOpenCentred() {
  Open();
  const QRect screen = window_->screen()->availableGeometry();
  // The window's frame centre may be at most 4 pixels (Manhattan) from the centre of the screen's
  // available area.
  QVERIFY((window_->frameGeometry().center() - screen.center()).manhattanLength() <= 4);
  QPoint aboutCentre;
  // OnSysCommand does not return while the about box is open, so this zero-delay timer fires
  // inside its event loop. It records the box's centre and accepts it so OnSysCommand can return.
  QTimer::singleShot(0, [&aboutCentre] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* about = qobject_cast<CAboutDlg*>(w); about != nullptr && about->isVisible()) {
        aboutCentre = about->frameGeometry().center();
        about->accept();
      }
    }
  });
  window_->OnSysCommand(IDM_ABOUTBOX);
  QVERIFY((aboutCentre - window_->frameGeometry().center()).manhattanLength() <= 4);
}

// Escape rejects the dialog without reading the form, so the invalid target port raises no box.
void MainDlgTest::escapeCloses() {
  Open();
  Find<QLineEdit>("field_target_port")->setText(QStringLiteral("12a"));
  MessageBoxCatcher boxes;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QVERIFY(!window_->isVisible());
  QCOMPARE(window_->result(), int(QDialog::Rejected));
  QVERIFY(boxes.seen.isEmpty());  // closing does not read the form
}

void MainDlgTest::accessibleNames() {
  for (bool chinese : {false, true}) {
    Open(chinese);
    // Each control's accessible name is its label's text in the window's language. The status
    // label uses its initial text and the list uses its group title.
    const std::pair<const char*, TextId> named[] = {
        {"IDC_SEARCH_MODULE", TextId::SearchModule},
        {"IDC_SET_MODULE", TextId::SetModule},
        {"IDC_RESET_MODULE", TextId::ResetModule},
        {"IDC_SAVE_PARAMS", TextId::SaveParameter},
        {"field_name", FieldLabel(ModuleField::kName)},
        {"field_mode", FieldLabel(ModuleField::kMode)},
        {"field_ip", FieldLabel(ModuleField::kIp)},
        {"field_mask", FieldLabel(ModuleField::kMask)},
        {"field_gateway", FieldLabel(ModuleField::kGateway)},
        {"field_port", FieldLabel(ModuleField::kPort)},
        {"field_target_ip", FieldLabel(ModuleField::kTargetIp)},
        {"field_target_port", FieldLabel(ModuleField::kTargetPort)},
        {"IDC_ADAPTER", TextId::AdapterLabel},
        {"IDC_LOCAL_PORT", TextId::LocalPortLabel},
        {"IDC_DEVICE_PORT", TextId::DevicePortLabel},
        {"IDC_MODULE_LIST", TextId::ModuleListGroup},
        {"IDC_STATUS", TextId::StatusInitial},
    };
    for (const auto& [name, id] : named) {
      QWidget* w = window_->findChild<QWidget*>(QString::fromLatin1(name));
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      QVERIFY2(a != nullptr, name);
      // Qt's combo box reports its current entry as the name; the label's text is the
      // widget's accessible name all the same.
      const QString shown =
          qobject_cast<QComboBox*>(w) != nullptr ? w->accessibleName() : a->text(QAccessible::Name);
      QCOMPARE(shown, QString::fromUtf8(Text(id, nw::test::LanguageOf(chinese))));
    }
    // The boxes of an address field say which field and which octet they are.
    auto* ip = Find<Ipv4Field>("field_ip");
    QVERIFY(QAccessible::queryAccessibleInterface(ip->octet(3))
                ->text(QAccessible::Name)
                .startsWith(QString::fromUtf8(
                    Text(FieldLabel(ModuleField::kIp), nw::test::LanguageOf(chinese)))));
  }
}

// The menu item and the about box texts are expected to be the same in both languages; the command
// row also checks a raw system command.
void MainDlgTest::aboutBox_data() {
  QTest::addColumn<bool>("chinese");
  QTest::addColumn<bool>("fromMenu");
  QTest::newRow("en menu") << false << true;
  QTest::newRow("zh menu") << true << true;
  QTest::newRow("en command") << false << false;
}

void MainDlgTest::aboutBox() {
  QFETCH(bool, chinese);
  QFETCH(bool, fromMenu);
  Open(chinese);
  QMenu* menu = window_->windowMenu();
  QVERIFY(menu != nullptr);
  QAction* item = nullptr;
  // Keeps the last action that is not a separator, which must be the about item.
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) item = a;
  }
  QVERIFY(item != nullptr);
  QCOMPARE(item->text(), QString::fromUtf8("关于 Talmira(&A)..."));
  // The item's data carries IDM_ABOUTBOX.
  QCOMPARE(item->data().toInt(), IDM_ABOUTBOX);
  QStringList seen;
  // Collects the box's title, every label text and the OK text, requires the IDR_MAINFRAME label
  // to carry a picture, then clicks OK so the modal box closes.
  QTimer::singleShot(0, [&seen] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* about = qobject_cast<CAboutDlg*>(w);
      if (about == nullptr || !about->isVisible()) continue;
      seen << about->windowTitle();
      for (QLabel* l : about->findChildren<QLabel*>()) seen << l->text();
      auto* ok = about->findChild<QPushButton*>(QStringLiteral("IDOK"));
      seen << ok->text();
      QVERIFY(!about->findChild<QLabel*>(QStringLiteral("IDR_MAINFRAME"))->pixmap().isNull());
      ok->click();
    }
  });
  // Either path must open the same box: triggering the menu item, or sending the command with its
  // low bits set, which the window must ignore to recognise it.
  if (fromMenu) {
    item->trigger();
  } else {
    window_->OnSysCommand(IDM_ABOUTBOX | 0x3);  // the low four bits are the system's own
  }
  QVERIFY(seen.contains(QString::fromUtf8("关于 Talmira")));
  QVERIFY(seen.contains(QString::fromUtf8("Talmira 1.0 版")));
  QVERIFY(seen.contains(QString::fromUtf8("确定")));
}

void MainDlgTest::adapterList() {
  const std::vector<NetworkAdapter> adapters = {FakeAdapter("nwa0", "10.1.0.1"),
                                                FakeAdapter("nwb0", "10.2.0.1"),
                                                FakeAdapter("nwc0", "10.3.0.1")};
  // The lister captures its own copy of the three adapters and returns them on every call.
  Open(false, [adapters] { return std::optional(adapters); });
  auto* combo = Find<QComboBox>("IDC_ADAPTER");
  QCOMPARE(combo->count(), 3);
  QCOMPARE(combo->itemText(0), QStringLiteral("1.nwa0 (10.1.0.1)"));
  QCOMPARE(combo->itemText(2), QStringLiteral("3.nwc0 (10.3.0.1)"));
  QCOMPARE(combo->currentIndex(), 0);
  QCOMPARE(window_->exchange().adapter.ip, std::string("10.1.0.1"));
  combo->setFocus();
  QTRY_VERIFY(combo->hasFocus());
  // Two Down presses move from index 0 to index 2, and the exchange switches to nwc0 at once.
  QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Down);
  QCOMPARE(combo->currentIndex(), 2);
  QCOMPARE(window_->exchange().adapter.ip, std::string("10.3.0.1"));
  QCOMPARE(window_->exchange().adapter.device, std::string("nwc0"));
  QVERIFY(window_->SelectAdapter(QStringLiteral("nwb0")));
  QCOMPARE(combo->currentIndex(), 1);
  QCOMPARE(window_->exchange().adapter.ip, std::string("10.2.0.1"));
  QVERIFY(!window_->SelectAdapter(QStringLiteral("nwz9")));
}

// Builds main with an application object. The moc include compiles the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_MAIN(MainDlgTest)
#include "main_dlg_test.moc"
