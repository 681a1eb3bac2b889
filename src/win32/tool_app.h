// The application object: starts the socket layer, runs the main window modally, releases the
// socket layer at the end.
#pragma once

#include <windows.h>

#include <functional>

#include "main_dlg.h"

namespace nw::win32 {

// What the application takes from its surroundings; tests replace each of them.
struct AppEnvironment {
  std::function<int()> startSocketLayer;  // 0 or the platform's error; default: Winsock 2.2
  std::function<void()> stopSocketLayer;  // default: WSACleanup
  MainDlgOptions dialog;                  // its message box also reports a failed start
  // Called with the main window object once it exists and before it runs (tests close it).
  std::function<void(CMainDlg&)> beforeRun;
};

class CToolApp {
 public:
  explicit CToolApp(HINSTANCE instance, AppEnvironment environment = {});

  // The start-up: true when the program ends without running the window (the socket layer did
  // not start), false after the window has run and closed.
  bool InitInstance();
  // Releases the socket layer; the program's exit code.
  int ExitInstance();

 private:
  HINSTANCE instance_;
  AppEnvironment environment_;
};

}  // namespace nw::win32
