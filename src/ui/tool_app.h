// The application object: starts the socket layer and runs the main window modally.
#pragma once

#include <functional>
#include <memory>

#include "main_dlg.h"

namespace nw {

struct ToolAppOptions {
  MainDlgOptions window;
  std::function<bool()> startSocketLayer;    // default: StartSocketLayer
  std::function<void()> releaseSocketLayer;  // default: ReleaseSocketLayer
};

class CToolApp {
 public:
  explicit CToolApp(ToolAppOptions options = {});
  ~CToolApp();

  // Start-up: true when the program ends without a main window (the socket layer failed),
  // false after the main window has run.
  bool InitInstance();
  int ExitInstance();
  // InitInstance, then ExitInstance; the program's exit code.
  int Run();

  // The main window while it runs.
  CMainDlg* mainWindow() const { return mainWindow_.get(); }

 private:
  ToolAppOptions options_;
  std::unique_ptr<CMainDlg> mainWindow_;
};

}  // namespace nw
