#include "main_dlg.h"

#include <algorithm>

#include <commctrl.h>

#include "dialog/resource_ids.h"
#include "dialog_entries.h"
#include "protocol/packet.h"
#include "wide_text.h"
#include "window_geometry.h"

namespace nw::win32 {
namespace {

HICON LoadAppIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                       GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

}  // namespace

CMainDlg::CMainDlg(HINSTANCE instance, MainDlgOptions options)
    : instance_(instance),
      messageBox_(std::move(options.messageBox)),
      icon_(LoadAppIcon(instance, SM_CXICON, SM_CYICON)),
      smallIcon_(LoadAppIcon(instance, SM_CXSMICON, SM_CYSMICON)),
      presenter_(*this, std::move(options.environment)) {}

CMainDlg::~CMainDlg() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  presenter_.Detach();
  if (icon_ != nullptr) DestroyIcon(icon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

INT_PTR CMainDlg::DoModal(HWND owner) {
  modal_ = true;
  return DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_MAIN), owner, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

HWND CMainDlg::Create(HWND owner) {
  modal_ = false;
  return CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_MAIN), owner, DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

// The window object travels in WM_INITDIALOG's parameter and then in the dialog's user word:
// integers that the platform hands back as pointers.
// NOLINTBEGIN(performance-no-int-to-ptr)
INT_PTR CALLBACK CMainDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    reinterpret_cast<CMainDlg*>(lParam)->hwnd_ = dialog;
  }
  auto* self = reinterpret_cast<CMainDlg*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (self == nullptr) return FALSE;
  const INT_PTR result = self->OnMessage(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}
// NOLINTEND(performance-no-int-to-ptr)

INT_PTR CMainDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the header travels in the parameter
      const std::optional<LRESULT> result = OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
      if (!result) return FALSE;
      SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, *result);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      return presenter_.OnSysCommand(static_cast<unsigned>(wParam)) ? TRUE : FALSE;
    case WM_PAINT:
      return PaintMinimised() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(icon_);
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE);
      return FALSE;  // the dialog manager still restores its own focus first
    case UiTaskQueue::kWakeMessage:
      tasks_.RunPending();
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CMainDlg::OnInitDialog() {
  tasks_.Attach(hwnd_);
  // What the platform's own initialisation gives: the template's list entries.
  AddDialogEntries(hwnd_, instance_, IDD_MAIN);
  nameGuard_.Attach(Item(IDC_MODULE_NAME),
                    [this](const std::string& utf8) { return presenter_.NameFits(utf8); });
  // At most as many characters as the name field has bytes; the guard checks the bytes.
  LimitText(IDC_MODULE_NAME, static_cast<int>(kNameSize));
  presenter_.OnInitDialog();
  // The presenter moved the focus (WM_NEXTDLGCTL, so a focused button is the default button);
  // FALSE keeps it there. Without that the platform focuses the first tab stop.
  const HWND focus = GetFocus();
  return focus != nullptr && IsChild(hwnd_, focus) ? FALSE : TRUE;
}

void CMainDlg::OnCommand(int id, int code) {
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_SEARCH_MODULE:
        return presenter_.OnSearch();
      case IDC_SET_MODULE:
        return presenter_.OnWriteConfig();
      case IDC_RESET_MODULE:
        return presenter_.OnResetModule();
      case IDC_SAVE_PARAMS:
        return presenter_.OnSaveParams();
      case IDOK:  // Enter while no push button has the focus
        if (presenter_.OnEnter()) Close(IDOK);
        return;
      case IDCANCEL:  // Esc or the close box: closes without reading the form
        return Close(IDCANCEL);
      default:
        return;
    }
  }
  if (id == IDC_ADAPTER && code == CBN_SELCHANGE) {
    const HWND adapters = Item(IDC_ADAPTER);
    presenter_.OnAdapterChanged(static_cast<int>(SendMessageW(adapters, CB_GETCURSEL, 0, 0)),
                                static_cast<int>(SendMessageW(adapters, CB_GETCOUNT, 0, 0)));
  } else if (id == IDC_MODULE_NAME && code == EN_CHANGE) {
    nameGuard_.OnChange();
  }
}

// NOLINTBEGIN(cppcoreguidelines-pro-type-const-cast): the list view's notifications carry
// writable structures behind a const header.
std::optional<LRESULT> CMainDlg::OnNotify(const NMHDR& header) {
  if (header.idFrom != IDC_MODULE_LIST) return std::nullopt;
  auto& writable = const_cast<NMHDR&>(header);
  switch (header.code) {
    case static_cast<UINT>(NM_DBLCLK):
      presenter_.OnReadConfig();
      return std::nullopt;
    case static_cast<UINT>(NM_CUSTOMDRAW):
      return OnListCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(writable));
    case static_cast<UINT>(LVN_GETINFOTIPW):
      OnListInfoTip(reinterpret_cast<NMLVGETINFOTIPW&>(writable));
      return 0;
    default:
      return std::nullopt;
  }
}
// NOLINTEND(cppcoreguidelines-pro-type-const-cast)

// Marked rows are tinted; their texts stay as they are.
LRESULT CMainDlg::OnListCustomDraw(NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
  if (row < marks_.size() && marks_[row] != 0) draw.clrTextBk = RGB(255, 236, 179);
  return CDRF_DODEFAULT;
}

// The tooltip of a marked row says why it is marked, made now from the row's flags.
void CMainDlg::OnListInfoTip(NMLVGETINFOTIPW& tip) const {
  const auto row = static_cast<std::size_t>(tip.iItem);
  if (row >= marks_.size() || marks_[row] == 0 || tip.cchTextMax <= 0) return;
  const std::wstring text = Widen(presenter_.ModuleRowWarning(marks_[row]));
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(tip.cchTextMax - 1));
  std::copy_n(text.begin(), n, tip.pszText);
  tip.pszText[n] = L'\0';
}

bool CMainDlg::PaintMinimised() {
  if (!IsIconic(hwnd_)) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd_, &client);
  const POINT at = CentredIconOrigin({client.right - client.left, client.bottom - client.top},
                                     {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)});
  DrawIcon(dc, at.x, at.y, icon_);
  EndPaint(hwnd_, &paint);
  return true;
}

void CMainDlg::OnActivate(bool active) {
  if (!active || pendingFocus_ == 0) return;
  // Posted: it comes after the dialog manager has put back the focus it had saved.
  PostMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(pendingFocus_)), TRUE);
  pendingFocus_ = 0;
}

void CMainDlg::OnDestroy() {
  // The exchange first (its worker stops posting), then whatever it had posted goes unrun.
  presenter_.Detach();
  tasks_.Close();
}

void CMainDlg::Close(int result) {
  if (modal_) {
    EndDialog(hwnd_, result);
  } else {
    DestroyWindow(hwnd_);
  }
}

}  // namespace nw::win32
