/*
 * Shows the About box modally and closes it on OK or Cancel.
 */
#include "about_dlg.h"

#include "dialog/resource_ids.h"
#include "window_geometry.h"

namespace nw::win32 {

INT_PTR CAboutDlg::DoModal(HWND owner) {
  // Blocks until EndDialog; on success the result is the IDOK or IDCANCEL passed there.
  return DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, DialogProc, 0);
}

INT_PTR CALLBACK CAboutDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CentreOverOwner(dialog);
      return TRUE;  // the platform focuses the OK button
    case WM_COMMAND:
      // IDCANCEL also comes from Esc and the close box.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace nw::win32
