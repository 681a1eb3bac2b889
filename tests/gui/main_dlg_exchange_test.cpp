// The window's operations against nodewright-sim on loopback, with short engine timeouts.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <set>

#include "gui_test_support.h"
#include "ipv4_field.h"
#include "operations/search.h"
#include "protocol/codepage.h"
#include "support/language.h"
#include "text/status_text.h"
#include "text/text_catalogue.h"

using namespace nw;
using nw::test::MessageBoxCatcher;
using nw::test::Simulator;
using nw::test::Status;

namespace {

// The Status line of an English window.
QString Reported(TextId id) {
  // Builds the expected Status line from the text catalogue, so the tests compare whole strings
  // without writing out English literals.
  return QString::fromStdString(ComposeStatus(Text(id, Language::kEnglish), Language::kEnglish));
}

ModuleRow SimRow(int number) {
  return {"SIM MODULE " + std::to_string(number), "192.168.1." + std::to_string(100 + number),
          FormatMacText({2, 0, 0, 0, 0, static_cast<std::uint8_t>(number)})};
}

}  // namespace

// Each test builds its own window and, where it needs one, its own Simulator. init gives every
// test a new settings directory and resets the sent counter; cleanup destroys the window while
// that directory still exists.
class ExchangeTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void searchFillsTheList();
  void searchWithoutAnswers();
  void busyGating();
  void adapterChangeBetweenSearches();
  void closingMidSearch_data();
  void closingMidSearch();
  void readFillsFormAndFirstRow();
  void writeThenReadBack();
  void writeWithAlteredEcho();
  void writeWithBadPortSendsNothing();
  void commandsNeedASelection_data();
  void commandsNeedASelection();
  void invalidPortComesFirst_data();
  void invalidPortComesFirst();
  void resetModule();
  void focusReturnsAfterAnExchange_data();
  void focusReturnsAfterAnExchange();
  void saveThenFreshWindow();

 private:
  void Open(quint16 devicePort, MainDlgOptions options);
  void Open(quint16 devicePort);
  void Search(int expectedRows);
  void DoubleClickRow(int row);
  QPushButton* Button(const char* name) const {
    return window_->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  QLineEdit* Box(const char* name) const {
    return window_->findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  // Counts the datagrams the window sends.
  void CountSent();

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<CMainDlg> window_;
  // The tap keeps its own copy of this pointer, so the counter lives as long as the tap does.
  std::shared_ptr<std::atomic<int>> sent_ = std::make_shared<std::atomic<int>>(0);
};

void ExchangeTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  sent_->store(0);
}

void ExchangeTest::cleanup() { window_.reset(); }

void ExchangeTest::Open(quint16 devicePort, MainDlgOptions options) {
  window_ = std::make_unique<CMainDlg>(std::move(options));
  QVERIFY(nw::test::ShowActive(*window_));
  // Every window gets a freshly chosen free local port, so tests that run one after another do not
  // reuse a port that an earlier window bound.
  Box("IDC_LOCAL_PORT")->setText(QString::number(nw::test::FreeUdpPort()));
  Box("IDC_DEVICE_PORT")->setText(QString::number(devicePort));
}

void ExchangeTest::Open(quint16 devicePort) {
  Open(devicePort, nw::test::TestOptions(dir_->path()));
}

void ExchangeTest::CountSent() {
  auto sent = sent_;
  // Replaces any earlier tap. Only outgoing datagrams are counted; answers are ignored.
  window_->exchange().tap = [sent](bool outgoing, const ReceivedDatagram&) {
    if (outgoing) ++*sent;
  };
}

void ExchangeTest::Search(int expectedRows) {
  Button("IDC_SEARCH_MODULE")->click();
  QVERIFY(nw::test::WaitIdle(*window_));
  QCOMPARE(window_->ModuleRowCount(), expectedRows);
}

void ExchangeTest::DoubleClickRow(int row) {
  auto* list = window_->findChild<QTableView*>(QStringLiteral("IDC_MODULE_LIST"));
  // The point is taken in column 1. The single click selects the row first, then the double-click
  // starts the read.
  const QPoint at = list->visualRect(list->model()->index(row, 1)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void ExchangeTest::searchFillsTheList() {
  Simulator sim;
  QVERIFY2(sim.error().isEmpty(), qPrintable(sim.error()));
  Open(sim.port());
  // The rows must arrive through the model's rowsInserted signal, not just be there at the end.
  QSignalSpy inserted(&window_->moduleList(), &QAbstractItemModel::rowsInserted);
  Button("IDC_SEARCH_MODULE")->click();
  // During the search: its button and the adapter list are off, the Status line says so.
  QVERIFY(window_->exchange().busy());
  QVERIFY(!Button("IDC_SEARCH_MODULE")->isEnabled());
  QVERIFY(!window_->control(IDC_ADAPTER)->isEnabled());
  QCOMPARE(Status(*window_), Reported(TextId::Searching));
  QVERIFY(nw::test::WaitIdle(*window_));
  QVERIFY(Button("IDC_SEARCH_MODULE")->isEnabled());
  QCOMPARE(Status(*window_), Reported(TextId::SearchCompleted));
  std::set<std::string> names;
  QCOMPARE(window_->ModuleRowCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const ModuleRow row = window_->GetModuleRow(i);
    // Answers can come in any order, so the module number is taken from the last word of the name:
    // "SIM MODULE 2" gives 2.
    const int number = std::stoi(row.name.substr(row.name.rfind(' ') + 1));
    QCOMPARE(row, SimRow(number));
    names.insert(row.name);
  }
  // Three distinct names rule out a single module listed three times.
  QCOMPARE(names.size(), std::size_t{3});
  QVERIFY(inserted.size() >= 1);
}

void ExchangeTest::searchWithoutAnswers() {
  // Nothing listens on a free port, so the search gets no answers. The row added beforehand must
  // still be cleared, leaving 0 rows and ReceiveFailed.
  Open(nw::test::FreeUdpPort());
  window_->AppendModuleRows({SimRow(9)});
  Search(0);
  QCOMPARE(Status(*window_), Reported(TextId::ReceiveFailed));
}

void ExchangeTest::busyGating() {
  MainDlgOptions options = nw::test::TestOptions(dir_->path());
  // 500 ms keeps the search running long enough for the repeated clicks below to arrive while it
  // is busy.
  options.timing.receiveTimeout = std::chrono::milliseconds(500);
  Open(nw::test::FreeUdpPort(), options);
  CountSent();
  Button("IDC_SEARCH_MODULE")->click();
  QVERIFY(window_->exchange().busy());
  const QString during = Status(*window_);
  // A second click: the button is off, and the handler itself also refuses while busy.
  QTest::mouseClick(Button("IDC_SEARCH_MODULE"), Qt::LeftButton);
  // The handler is called directly because the disabled button ignores the mouse; neither attempt,
  // nor Reset, may change the Status line.
  window_->presenter().OnSearch();
  Button("IDC_RESET_MODULE")->click();
  QCOMPARE(Status(*window_), during);
  QVERIFY(QTest::qWaitFor([this] { return sent_->load() > 0; }, 2000));
  QTest::qWait(50);
  // Exactly one datagram, counted 50 ms after the first, shows that only the first search sent
  // anything.
  QCOMPARE(sent_->load(), 1);
  window_.reset();
}

void ExchangeTest::adapterChangeBetweenSearches() {
  Simulator sim;
  QVERIFY2(sim.error().isEmpty(), qPrintable(sim.error()));
  MainDlgOptions options = nw::test::TestOptions(dir_->path());
  // The first entry names an interface that does not exist: binding to it fails, nothing is sent.
  options.adapters = [] {
    auto adapters = nw::test::LoopbackOnly();
    NetworkAdapter missing;
    missing.description = "nwmissing0 (10.255.255.1)";
    missing.device = "nwmissing0";
    missing.ip = "10.255.255.1";
    adapters->insert(adapters->begin(), missing);
    return adapters;
  };
  Open(sim.port(), options);
  auto* combo = window_->findChild<QComboBox*>(QStringLiteral("IDC_ADAPTER"));
  // Two entries: the missing interface first, then lo.
  QCOMPARE(combo->count(), 2);
  // The missing interface is selected at first, so the search fails to bind and finds no rows.
  Search(0);
  QVERIFY2(Status(*window_).contains(QStringLiteral("bind error")), qPrintable(Status(*window_)));
  combo->setFocus();
  // Down selects lo, where the search finds all three modules. Up then returns to the missing
  // interface and the bind error comes back, so each search uses the adapter selected at that
  // moment.
  QTest::keyClick(combo, Qt::Key_Down);
  QCOMPARE(combo->currentIndex(), 1);
  Search(3);
  QCOMPARE(Status(*window_), Reported(TextId::SearchCompleted));
  QTest::keyClick(combo, Qt::Key_Up);
  Search(0);
  QVERIFY(Status(*window_).contains(QStringLiteral("bind error")));
}

void ExchangeTest::closingMidSearch_data() {
  QTest::addColumn<bool>("escape");
  QTest::newRow("destroyed") << false;
  QTest::newRow("Esc, then destroyed") << true;
}

void ExchangeTest::closingMidSearch() {
  QFETCH(bool, escape);
  Simulator sim({QStringLiteral("--delay"), QStringLiteral("100")});
  QVERIFY2(sim.error().isEmpty(), qPrintable(sim.error()));
  MainDlgOptions options = nw::test::TestOptions(dir_->path());
  // A long silence rule: the window must not wait for it.
  options.timing.receiveTimeout = std::chrono::milliseconds(10000);
  Open(sim.port(), options);
  Button("IDC_SEARCH_MODULE")->click();
  QVERIFY(window_->exchange().busy());
  QTest::qWait(150);  // answers are on their way
  if (escape) {
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    // Esc must hide the window; destroying it afterwards is then timed the same way in both rows.
    QVERIFY(!window_->isVisible());
  }
  QElapsedTimer clock;
  clock.start();
  window_.reset();
  // 5 s is half the 10 s receive timeout, so passing shows that destroying the window cut the
  // exchange short.
  QVERIFY2(clock.elapsed() < 5000, "closing waited for the exchange to end");
  QTest::qWait(100);  // any task still queued for the window must be dropped, not run
}

void ExchangeTest::readFillsFormAndFirstRow() {
  // Module 2 answers the search twice: two rows carry its MAC.
  Simulator sim({QStringLiteral("--fault"), QStringLiteral("2:duplicate")});
  QVERIFY2(sim.error().isEmpty(), qPrintable(sim.error()));
  Open(sim.port());
  // The three modules plus module 2's second answer make four rows.
  Search(4);
  std::vector<int> twins;
  for (int i = 0; i < 4; ++i) {
    if (window_->GetModuleRow(i).mac == SimRow(2).mac) twins.push_back(i);
  }
  QCOMPARE(twins.size(), std::size_t{2});
  // Both twins are given stale values, so the effect of the read on each row can be seen.
  window_->SetModuleRow(twins[0], {"stale first", "0.0.0.0", SimRow(2).mac});
  window_->SetModuleRow(twins[1], {"stale second", "0.0.0.1", SimRow(2).mac});
  // Reading through the second twin puts the fresh values in the first row with that MAC; the
  // clicked row keeps its stale name.
  DoubleClickRow(twins[1]);
  // Holds both ways: either the list is disabled during the read, or the read has already ended.
  QVERIFY(!window_->control(IDC_MODULE_LIST)->isEnabled() || !window_->exchange().busy());
  QVERIFY(nw::test::WaitIdle(*window_));
  QCOMPARE(Status(*window_), Reported(TextId::ReadSucceeded));
  QCOMPARE(window_->GetModuleRow(twins[0]), SimRow(2));
  QCOMPARE(window_->GetModuleRow(twins[1]).name, std::string("stale second"));
  QVERIFY(window_->control(IDC_MODULE_LIST)->isEnabled());
  ModuleParams form;
  QVERIFY(window_->ReadParameterForm(form));
  QCOMPARE(form.name, std::string("SIM MODULE 2"));
  QCOMPARE(window_->findChild<Ipv4Field*>(QStringLiteral("field_ip"))->text(),
           QStringLiteral("192.168.1.102"));
  QCOMPARE(form.mode, 0);
  QCOMPARE(form.port, 8000u);
  QCOMPARE(form.targetPort, 9000u);
}

void ExchangeTest::writeThenReadBack() {
  Simulator sim;
  QVERIFY2(sim.error().isEmpty(), qPrintable(sim.error()));
  Open(sim.port());
  Search(3);
  window_->findChild<QTableView*>(QStringLiteral("IDC_MODULE_LIST"))->selectRow(1);
  // The MAC is kept to check afterwards that row 1 is still the same module.
  const std::string mac = window_->GetModuleRow(1).mac;
  nw::test::Retype(Box("field_name"), QStringLiteral("WRITTEN BY TEST"));
  nw::test::Retype(Box("field_port"), QStringLiteral("4321"));
  window_->findChild<QComboBox*>(QStringLiteral("field_mode"))->setCurrentIndex(3);
  window_->findChild<Ipv4Field*>(QStringLiteral("field_target_ip"))->setAddress(0x0A0B0C0D);
  ModuleParams written;
  // The form is read before the click, so the read-back is compared with exactly what was sent.
  QVERIFY(window_->ReadParameterForm(written));
  Button("IDC_SET_MODULE")->click();
  QVERIFY(!Button("IDC_SET_MODULE")->isEnabled());
  QVERIFY(nw::test::WaitIdle(*window_));
  QCOMPARE(Status(*window_), Reported(TextId::WriteSucceeded));
  QVERIFY(Button("IDC_SET_MODULE")->isEnabled());
  // Scramble the form, read the module back: it holds what was written.
  window_->WriteParameterForm(ModuleParams{});
  DoubleClickRow(1);
  QVERIFY(nw::test::WaitIdle(*window_));
  QCOMPARE(Status(*window_), Reported(TextId::ReadSucceeded));
  ModuleParams read;
  QVERIFY(window_->ReadParameterForm(read));
  QCOMPARE(read, written);
  QCOMPARE(window_->GetModuleRow(1).name, std::string("WRITTEN BY TEST"));
  QCOMPARE(window_->GetModuleRow(1).mac, mac);
}

void ExchangeTest::writeWithAlteredEcho() {
  // A single module that answers Set with an altered echo; the window must report WriteFailed, not
  // success.
  Simulator sim({QStringLiteral("--fault"), QStringLiteral("bad-echo")}, 1);
  QVERIFY2(sim.error().isEmpty(), qPrintable(sim.error()));
  Open(sim.port());
  Search(1);
  window_->findChild<QTableView*>(QStringLiteral("IDC_MODULE_LIST"))->selectRow(0);
  Button("IDC_SET_MODULE")->click();
  QVERIFY(nw::test::WaitIdle(*window_));
  QCOMPARE(Status(*window_), Reported(TextId::WriteFailed));
}

void ExchangeTest::writeWithBadPortSendsNothing() {
  Open(nw::test::FreeUdpPort());
  window_->AppendModuleRows({SimRow(1)});
  window_->findChild<QTableView*>(QStringLiteral("IDC_MODULE_LIST"))->selectRow(0);
  CountSent();
  // "12a" is not an unsigned integer, so Set stops at a message box, moves the focus to this box
  // and sends nothing.
  Box("field_target_port")->setText(QStringLiteral("12a"));
  MessageBoxCatcher boxes;
  Button("IDC_SET_MODULE")->click();
  // The catcher accepts the modal box from inside click(), so its record already exists when
  // click() returns.
  QCOMPARE(boxes.seen.size(), 1);
  QCOMPARE(boxes.seen[0].text, QStringLiteral("Please enter an unsigned integer."));
  QTRY_VERIFY(Box("field_target_port")->hasFocus());
  QVERIFY(!window_->exchange().busy());
  QVERIFY(Button("IDC_SET_MODULE")->isEnabled());
  QTest::qWait(50);
  QCOMPARE(sent_->load(), 0);
}

void ExchangeTest::commandsNeedASelection_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("chinese");
  QTest::newRow("set") << "IDC_SET_MODULE" << false;
  QTest::newRow("reset") << "IDC_RESET_MODULE" << false;
  QTest::newRow("reset zh") << "IDC_RESET_MODULE" << true;
}

void ExchangeTest::commandsNeedASelection() {
  QFETCH(QString, button);
  QFETCH(bool, chinese);
  Open(nw::test::FreeUdpPort(), nw::test::TestOptions(dir_->path(), chinese));
  // A row exists but none is selected, so Set and Reset stop with a prompt in the window's
  // language.
  window_->AppendModuleRows({SimRow(1)});
  CountSent();
  MessageBoxCatcher boxes;
  window_->findChild<QPushButton*>(button)->click();
  QCOMPARE(boxes.seen.size(), 1);
  QCOMPARE(boxes.seen[0].title, QStringLiteral("nodewright"));
  QCOMPARE(boxes.seen[0].text,
           QString::fromUtf8(Text(TextId::SelectModulePrompt, nw::test::LanguageOf(chinese))));
  QVERIFY(!window_->exchange().busy());
  QCOMPARE(sent_->load(), 0);
}

void ExchangeTest::invalidPortComesFirst_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("box");
  QTest::newRow("set, local 0") << "IDC_SET_MODULE"
                                << "IDC_LOCAL_PORT";
  QTest::newRow("reset, device blank") << "IDC_RESET_MODULE"
                                       << "IDC_DEVICE_PORT";
  QTest::newRow("search, local 0") << "IDC_SEARCH_MODULE"
                                   << "IDC_LOCAL_PORT";
}

void ExchangeTest::invalidPortComesFirst() {
  QFETCH(QString, button);
  QFETCH(QString, box);
  Open(nw::test::FreeUdpPort());
  window_->AppendModuleRows({SimRow(1)});
  // Local port 0 or a blank device port is invalid. The check comes before the selection prompt
  // and before any search, so no box opens and the one row stays.
  window_->findChild<QLineEdit*>(box)->setText(box == "IDC_LOCAL_PORT" ? "0" : "");
  MessageBoxCatcher boxes;
  window_->findChild<QPushButton*>(button)->click();
  QCOMPARE(Status(*window_), Reported(TextId::InvalidCommPort));
  QVERIFY(boxes.seen.isEmpty());
  QCOMPARE(window_->ModuleRowCount(), 1);  // the list is left as it was
}

void ExchangeTest::resetModule() {
  Simulator sim({}, 2);
  QVERIFY2(sim.error().isEmpty(), qPrintable(sim.error()));
  Open(sim.port());
  Search(2);
  window_->findChild<QTableView*>(QStringLiteral("IDC_MODULE_LIST"))->selectRow(0);
  Button("IDC_RESET_MODULE")->click();
  // The button is turned off as soon as the exchange starts and comes back on once it has ended.
  QVERIFY(!Button("IDC_RESET_MODULE")->isEnabled());
  QVERIFY(nw::test::WaitIdle(*window_));
  QCOMPARE(Status(*window_), Reported(TextId::ResetSuccessful));
  QVERIFY(Button("IDC_RESET_MODULE")->isEnabled());
}

// An exchange started from the keyboard (or the list) disables its control, and Qt moves the
// focus on to the next one. When it ends the focus is back where it was: the same key does the
// same again, and never reaches another button.
void ExchangeTest::focusReturnsAfterAnExchange_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("key");  // 0: a double-click on the first row
  QTest::newRow("search with Enter") << "IDC_SEARCH_MODULE" << static_cast<int>(Qt::Key_Return);
  QTest::newRow("search with Space") << "IDC_SEARCH_MODULE" << static_cast<int>(Qt::Key_Space);
  QTest::newRow("set with Space") << "IDC_SET_MODULE" << static_cast<int>(Qt::Key_Space);
  QTest::newRow("reset with Enter") << "IDC_RESET_MODULE" << static_cast<int>(Qt::Key_Return);
  QTest::newRow("read from the list") << "IDC_MODULE_LIST" << 0;
}

void ExchangeTest::focusReturnsAfterAnExchange() {
  QFETCH(QString, control);
  QFETCH(int, key);
  Simulator sim({}, 2);
  QVERIFY2(sim.error().isEmpty(), qPrintable(sim.error()));
  Open(sim.port());
  Search(2);
  window_->findChild<QTableView*>(QStringLiteral("IDC_MODULE_LIST"))->selectRow(0);
  QWidget* started = window_->findChild<QWidget*>(control);
  started->setFocus(Qt::TabFocusReason);
  MessageBoxCatcher boxes;
  // The second round starts from wherever the first one left the focus.
  for (int round = 0; round < 2; ++round) {
    // Key 0 takes the double-click path; every other row presses its key on whatever widget has
    // the focus.
    if (key == 0) {
      DoubleClickRow(0);
    } else {
      QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    }
    QVERIFY(window_->exchange().busy());
    QVERIFY(!started->isEnabled());
    // While busy, the disabled control cannot hold the focus, so Qt has moved it elsewhere; after
    // WaitIdle it must be back on the same widget.
    QVERIFY(QApplication::focusWidget() != started);
    QVERIFY(nw::test::WaitIdle(*window_));
    QCOMPARE(QApplication::focusWidget(), started);
  }
  // Neither round may open a message box, such as a prompt raised by Enter or Space reaching a
  // different button.
  QVERIFY(boxes.seen.isEmpty());
  // Enter on the search button searches again, rather than clicking the button the focus
  // moved on to while the search ran.
  if (control == QStringLiteral("IDC_SEARCH_MODULE")) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Status(*window_), Reported(TextId::Searching));
    QVERIFY(nw::test::WaitIdle(*window_));
    QVERIFY(boxes.seen.isEmpty());
    // Still two rows after searching the same two modules again.
    QCOMPARE(window_->ModuleRowCount(), 2);
  }
}

void ExchangeTest::saveThenFreshWindow() {
  Open(nw::test::FreeUdpPort(), nw::test::TestOptions(dir_->path(), true));
  // A Chinese name saved from a Chinese window must come back unchanged in a fresh window that
  // reads the same directory.
  nw::test::Retype(Box("field_name"), QString::fromUtf8("网络模块一二三四五六"));
  nw::test::Retype(Box("field_target_port"), QStringLiteral("65535"));
  // A cleared gateway is saved, and then loaded, as 0.
  window_->findChild<Ipv4Field*>(QStringLiteral("field_gateway"))->clear();
  window_->findChild<QComboBox*>(QStringLiteral("field_mode"))->setCurrentIndex(1);
  ModuleParams saved;
  QVERIFY(window_->ReadParameterForm(saved));
  Button("IDC_SAVE_PARAMS")->click();
  QCOMPARE(Status(*window_), QString::fromUtf8("操作状态:保存成功"));
  QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("config.ini"))));
  // The first window is gone before the second opens on the same directory, so the loaded values
  // can come only from config.ini.
  window_.reset();
  Open(nw::test::FreeUdpPort(), nw::test::TestOptions(dir_->path(), true));
  ModuleParams loaded;
  QVERIFY(window_->ReadParameterForm(loaded));
  QCOMPARE(loaded, saved);
  QCOMPARE(loaded.gateway, 0u);
  QCOMPARE(Box("field_name")->text(), QString::fromUtf8("网络模块一二三四五六"));
}

QTEST_MAIN(ExchangeTest)
#include "main_dlg_exchange_test.moc"
