// nodewright: the desktop tool. It takes no options of its own; the few below serve demos and
// screenshots only (a preset adapter and modules' port, and a picture of the window).
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "dialog/resource_ids.h"
#include "program_texts.h"
#include "tool_app.h"

namespace {

struct DemoOptions {
  QString adapter;
  QString devicePort;
  QString screenshot;
  bool search = false;
};

DemoOptions ParseDemoOptions(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Finds and configures network modules."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption adapter(QStringLiteral("adapter"),
                                   QStringLiteral("Demo: choose this interface."),
                                   QStringLiteral("name"));
  const QCommandLineOption port(QStringLiteral("device-port"),
                                QStringLiteral("Demo: preset the modules' port box."),
                                QStringLiteral("port"));
  const QCommandLineOption shot(QStringLiteral("screenshot"),
                                QStringLiteral("Save a picture of the window and quit."),
                                QStringLiteral("file"));
  const QCommandLineOption search(QStringLiteral("search"),
                                  QStringLiteral("Search once before the picture."));
  parser.addOptions({adapter, port, shot, search});
  parser.process(app);
  return {parser.value(adapter), parser.value(port), parser.value(shot), parser.isSet(search)};
}

void TakeScreenshot(nw::CMainDlg& window, const QString& file) {
  if (!window.grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  window.reject();
}

// Once the search has ended (the search button is enabled again), the picture.
void SearchThenScreenshot(nw::CMainDlg& window, const QString& file) {
  QWidget* button = window.control(IDC_SEARCH_MODULE);
  static_cast<QPushButton*>(button)->click();
  auto* poll = new QTimer(&window);
  QObject::connect(poll, &QTimer::timeout, &window, [&window, button, poll, file] {
    if (window.exchange().busy() || !button->isEnabled()) return;
    poll->stop();
    TakeScreenshot(window, file);
  });
  poll->start(50);
}

// False when the adapter asked for does not exist: the window then closes at once rather than
// let a demo search leave through another adapter.
bool ApplyDemoOptions(nw::CMainDlg& window, const DemoOptions& demo) {
  if (!demo.adapter.isEmpty() && !window.SelectAdapter(demo.adapter)) {
    std::fprintf(stderr, "nodewright: no adapter named %s\n", qPrintable(demo.adapter));
    QTimer::singleShot(0, &window, &QDialog::reject);
    return false;
  }
  if (!demo.devicePort.isEmpty()) {
    static_cast<QLineEdit*>(window.control(IDC_DEVICE_PORT))->setText(demo.devicePort);
  }
  if (demo.screenshot.isEmpty()) return true;
  QTimer::singleShot(0, &window, [&window, demo] {
    if (demo.search) {
      SearchThenScreenshot(window, demo.screenshot);
    } else {
      TakeScreenshot(window, demo.screenshot);
    }
  });
  return true;
}

void NameTheProgram() {
  QCoreApplication::setApplicationName(QString::fromLatin1(nw::kProgramName));
  QCoreApplication::setApplicationVersion(QStringLiteral(NW_VERSION));
}

// The arguments are read before any window exists, by an application object that needs no
// display: --help, --version and a bad option print and end the program even over SSH or in a
// script.
DemoOptions ParseArguments(int argc, char** argv) {
  const QCoreApplication reader(argc, argv);
  NameTheProgram();
  return ParseDemoOptions(reader);
}

}  // namespace

int main(int argc, char** argv) {
  const DemoOptions demo = ParseArguments(argc, argv);
  QApplication app(argc, argv);
  NameTheProgram();
  nw::ToolAppOptions options;
  bool usable = true;
  options.window.afterInit = [demo, &usable](nw::CMainDlg& window) {
    usable = ApplyDemoOptions(window, demo);
  };
  nw::CToolApp tool(options);
  const int code = tool.Run();
  return usable ? code : 2;
}
