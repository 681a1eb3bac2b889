#include "tool_app.h"

#include <QMessageBox>

#include "program_texts.h"
#include "protocol/debug_trace.h"
#include "protocol/socket_layer.h"
#include "text/text_catalogue.h"
#include "trace_log.h"

namespace nw {

CToolApp::CToolApp(ToolAppOptions options) : options_(std::move(options)) {
  if (!options_.startSocketLayer) {
    options_.startSocketLayer = [] { return StartSocketLayer() == 0; };
  }
  if (!options_.releaseSocketLayer) options_.releaseSocketLayer = StopSocketLayer;
  InstallTraceSink();
}

CToolApp::~CToolApp() = default;

bool CToolApp::InitInstance() {
  // Qt styles its controls itself: there is no three-dimensional look to switch on.
  DebugTrace("InitInstance.\n");
  mainWindow_ = std::make_unique<CMainDlg>(options_.window);
  DebugTrace("InitInstance2.\n");
  if (!options_.startSocketLayer()) {
    // The language is chosen later, by the main window: this message is Chinese everywhere.
    QMessageBox box(
        QMessageBox::Warning, QString::fromLatin1(kProgramName),
        QString::fromUtf8(Text(TextId::SocketStartupFailed, Language::kSimplifiedChinese)),
        QMessageBox::Ok);
    box.exec();
    mainWindow_.reset();
    return true;
  }
  DebugTrace("InitInstance3.\n");
  mainWindow_->exec();
  mainWindow_.reset();
  return false;
}

int CToolApp::ExitInstance() {
  options_.releaseSocketLayer();
  return 0;
}

int CToolApp::Run() {
  InitInstance();
  return ExitInstance();
}

}  // namespace nw
