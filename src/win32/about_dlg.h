// The About box: template IDD_ABOUTBOX, centred over its owner, closed by its OK button.
#pragma once

#include <windows.h>

namespace nw::win32 {

class CAboutDlg {
 public:
  explicit CAboutDlg(HINSTANCE instance) : instance_(instance) {}
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
};

}  // namespace nw::win32
