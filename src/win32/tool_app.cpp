#include "tool_app.h"

#include <commctrl.h>

#include <memory>

#include "protocol/debug_trace.h"
#include "protocol/socket_layer.h"
#include "text/text_catalogue.h"

namespace nw::win32 {

CToolApp::CToolApp(HINSTANCE instance, AppEnvironment environment)
    : instance_(instance), environment_(std::move(environment)) {
  if (!environment_.startSocketLayer) environment_.startSocketLayer = StartSocketLayer;
  if (!environment_.stopSocketLayer) environment_.stopSocketLayer = StopSocketLayer;
}

bool CToolApp::InitInstance() {
  // The common controls the templates use, in the look of the running system.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES |
                                                     ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES};
  InitCommonControlsEx(&controls);
  DebugTrace("InitInstance.\n");
  MessageBoxFunction messageBox = environment_.dialog.messageBox;
  auto dialog = std::make_unique<CMainDlg>(instance_, std::move(environment_.dialog));
  DebugTrace("InitInstance2.\n");
  if (environment_.startSocketLayer() != 0) {
    // The language is not chosen yet: this message has only its Chinese text.
    if (messageBox)
      messageBox(nullptr, Text(TextId::SocketStartupFailed, Language::kSimplifiedChinese));
    return true;  // the window object goes without ever being shown
  }
  DebugTrace("InitInstance3.\n");
  if (environment_.beforeRun) environment_.beforeRun(*dialog);
  dialog->DoModal(nullptr);
  return false;  // the window object is destroyed here, which closes its socket
}

int CToolApp::ExitInstance() {
  environment_.stopSocketLayer();
  return 0;
}

}  // namespace nw::win32
