// The application object: start-up order, the socket layer's failure path, the traces.
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "gui_test_support.h"
#include "tool_app.h"

using namespace nw;

namespace {

// Trace lines caught by CaptureTraces while a test runs. init clears them, so each test compares
// only its own traces.
QStringList g_traces;
// Holds the handler that was in place before init installed CaptureTraces. cleanup puts it back,
// and CaptureTraces passes every non-trace message on to it.
QtMessageHandler g_previous = nullptr;

// Keeps every message of the "nodewright.trace" category, whatever its type, and forwards all
// others so ordinary warnings still reach the usual output. Whether trace messages arrive at all
// depends on the category filter rules the tests set.
void CaptureTraces(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // The null check guards the QByteArray built from the category. The comparison is by text, not
  // by pointer.
  if (context.category != nullptr && QByteArray(context.category) == "nodewright.trace") {
    g_traces << text;
    return;
  }
  if (g_previous != nullptr) g_previous(type, context, text);
}

}  // namespace

class ToolAppTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void startUpRunsTheWindow_data();
  void startUpRunsTheWindow();
  void socketLayerFailure();

 private:
  // Builds options whose socket-layer hooks only count their calls and report startSucceeds, and
  // whose window closes itself once shown, so InitInstance returns without any user input.
  ToolAppOptions Options(bool startSucceeds);

  std::unique_ptr<QTemporaryDir> dir_;
  int starts_ = 0;
  int releases_ = 0;
  int windowsShown_ = 0;
};

// Runs before each test row. The trace handler is installed before any CToolApp exists, so every
// start-up trace is caught.
void ToolAppTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  starts_ = releases_ = windowsShown_ = 0;
  g_traces.clear();
  g_previous = qInstallMessageHandler(CaptureTraces);
}

void ToolAppTest::cleanup() {
  qInstallMessageHandler(g_previous);
  // Empty rules undo the rule a test may have set, so the next test sees traces silent unless it
  // enables them.
  QLoggingCategory::setFilterRules({});
}

ToolAppOptions ToolAppTest::Options(bool startSucceeds) {
  ToolAppOptions options;
  options.window = nw::test::TestOptions(dir_->path());
  options.window.afterInit = [this](CMainDlg& window) {
    ++windowsShown_;
    // A zero-delay timer rejects the dialog once its event loop runs, so the modal window ends by
    // itself. The counter shows the window reached afterInit.
    QTimer::singleShot(0, &window, &QDialog::reject);
  };
  options.startSocketLayer = [this, startSucceeds] {
    ++starts_;
    return startSucceeds;
  };
  options.releaseSocketLayer = [this] { ++releases_; };
  return options;
}

void ToolAppTest::startUpRunsTheWindow_data() {
  QTest::addColumn<bool>("tracing");
  QTest::newRow("traces on") << true;
  QTest::newRow("traces silent by default") << false;
}

void ToolAppTest::startUpRunsTheWindow() {
  QFETCH(bool, tracing);
  // Enables the trace category's debug output. Without it the captured list stays empty, which the
  // second row checks.
  if (tracing) QLoggingCategory::setFilterRules(QStringLiteral("nodewright.trace.debug=true"));
  CToolApp app(Options(true));
  // With a working socket layer, InitInstance shows the window once, returns false and leaves no
  // main window.
  QCOMPARE(app.InitInstance(), false);
  QCOMPARE(windowsShown_, 1);
  QVERIFY(app.mainWindow() == nullptr);
  QCOMPARE(app.ExitInstance(), 0);
  // By the time ExitInstance returns, each socket-layer hook has run exactly once.
  QCOMPARE(starts_, 1);
  QCOMPARE(releases_, 1);
  const QStringList expected = {"InitInstance.", "InitInstance2.", "InitInstance3.",
                                "OnInitDialog.", "OnInitDialog end."};
  QCOMPARE(g_traces, tracing ? expected : QStringList{});
}

void ToolAppTest::socketLayerFailure() {
  QLoggingCategory::setFilterRules(QStringLiteral("nodewright.trace.debug=true"));
  nw::test::MessageBoxCatcher boxes;
  CToolApp app(Options(false));
  // With the start hook failing, InitInstance returns true, shows no window and raises exactly one
  // message box.
  QCOMPARE(app.InitInstance(), true);
  QCOMPARE(windowsShown_, 0);
  QVERIFY(app.mainWindow() == nullptr);
  QCOMPARE(boxes.seen.size(), 1);
  QCOMPARE(boxes.seen[0].title, QStringLiteral("nodewright"));
  QCOMPARE(boxes.seen[0].text, QString::fromUtf8("SOCKET库初始化失败"));
  app.ExitInstance();
  // The release hook still runs once after a failed start.
  QCOMPARE(releases_, 1);
  // Tracing stops after the second step, so InitInstance3 and OnInitDialog never run on this path.
  QCOMPARE(g_traces, (QStringList{"InitInstance.", "InitInstance2."}));
}

QTEST_MAIN(ToolAppTest)
#include "tool_app_test.moc"
