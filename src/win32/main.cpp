// nodewright.exe: the platform's entry calls the application object's start-up and exit.
#include <windows.h>

#include "protocol/debug_trace.h"
#include "tool_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  nw::SetTraceSink([](const std::string& text) { OutputDebugStringA(text.c_str()); });
  nw::win32::CToolApp app(instance);
  app.InitInstance();
  return app.ExitInstance();
}
