// CMainDlg as the presenter's view: each call becomes the messages of one control.
#include "main_dlg.h"

#include <commctrl.h>

#include <algorithm>

#include "about_dlg.h"
#include "dialog/resource_ids.h"
#include "wide_text.h"

namespace nw::win32 {
namespace {

// Widths are pixels at 96 dots per inch; the window scales them as the platform scales the
// template.
int ScaledToScreen(HWND window, int pixels) {
  // Reads the horizontal dots per inch of the window's screen, or uses 96 when no device context
  // is available, which leaves the width unchanged; MulDiv rounds, so 100 pixels at 144 dpi become
  // 150.
  HDC dc = GetDC(window);
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc != nullptr) ReleaseDC(window, dc);
  return MulDiv(pixels, dpi, 96);
}

}  // namespace

void CMainDlg::SetWindowCaption(const std::string& text) {
  SetWindowTextW(hwnd_, Widen(text).c_str());
}

void CMainDlg::SetControlText(int id, const std::string& text) {
  // The name box is written through its guard, which records the text as accepted; the EN_CHANGE
  // this raises is then neither tested against the predicate nor taken back.
  if (id == IDC_MODULE_NAME) return nameGuard_.SetText(text);
  SetDlgItemTextW(hwnd_, id, Widen(text).c_str());
}

std::string CMainDlg::ControlText(int id) const { return Narrow(WindowText(Item(id))); }

void CMainDlg::EnableControl(int id, bool enabled) {
  EnableWindow(Item(id), enabled ? TRUE : FALSE);
}

void CMainDlg::LimitText(int id, int characters) {
  SendDlgItemMessageW(hwnd_, id, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void CMainDlg::FocusControl(int id) {
  // Through the dialog manager: it selects an edit box's text and makes a button the default.
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
}

int CMainDlg::FocusedControl() const {
  // A part of a control (an address control's field, a combo box's edit) counts as the control.
  for (HWND w = GetFocus(); w != nullptr && w != hwnd_; w = GetParent(w)) {
    // Walks up from the focused window until it finds a control whose parent is the dialog and
    // returns that control's ID; focus outside the dialog, or on the dialog itself, gives 0.
    if (GetParent(w) == hwnd_) return GetDlgCtrlID(w);
  }
  return 0;
}

void CMainDlg::RestoreFocus(int id) {
  // Only an active window takes the focus now; otherwise the id waits, and a later call overwrites
  // an earlier one.
  if (GetActiveWindow() == hwnd_) return FocusControl(id);
  pendingFocus_ = id;  // given when the user comes back to the window (WM_ACTIVATE)
}

void CMainDlg::ShowMessageBox(const std::string& text) {
  // If the message box function is empty, the text is dropped and nothing is shown.
  if (messageBox_) messageBox_(hwnd_, text);
}

void CMainDlg::ShowAboutBox() { CAboutDlg(instance_).DoModal(hwnd_); }

void CMainDlg::AddAboutMenuItem(const std::string& text, unsigned command) {
  HMENU menu = GetSystemMenu(hwnd_, FALSE);
  if (menu == nullptr) return;
  // FALSE above gives the window's own copy of the system menu to change, and a separator sets the
  // new item apart.
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, command, Widen(text).c_str());
}

void CMainDlg::SetWindowIcon() {
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

void CMainDlg::SetUpModuleList(const std::vector<std::string>& headings,
                               const std::vector<int>& widths) {
  const HWND list = Item(IDC_MODULE_LIST);
  const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  // Report view with at most one selected row, and the selection stays visible when the list loses
  // focus.
  SetWindowLongPtrW(list, GWL_STYLE, style | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
  // Info tips: a marked row's tooltip says why it is marked.
  const LPARAM extended = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  // Deletes column 0 until the list has none, so calling this again replaces the columns instead
  // of adding more.
  while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0) != FALSE) {
  }
  // Makes only as many columns as both vectors cover: three headings with two widths give two
  // columns.
  for (std::size_t i = 0; i < headings.size() && i < widths.size(); ++i) {
    std::wstring heading = Widen(headings[i]);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_CENTER;
    column.cx = ScaledToScreen(list, widths[i]);
    column.pszText = heading.data();
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
}

int CMainDlg::ModuleRowCount() const {
  return static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_MODULE_LIST, LVM_GETITEMCOUNT, 0, 0));
}

std::string CMainDlg::ItemText(int row, int column) const {
  std::wstring text(256, L'\0');
  for (;;) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    const auto length = static_cast<std::size_t>(
        SendDlgItemMessageW(hwnd_, IDC_MODULE_LIST, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&item)));
    // The count returned leaves room for the NUL, so 254 in a 256-character buffer is the whole
    // text; 255 may be cut off, so the buffer doubles and the read repeats.
    if (length + 1 < text.size()) {
      text.resize(length);
      return Narrow(text);
    }
    text.resize(text.size() * 2);
  }
}

void CMainDlg::SetItemText(int row, int column, const std::string& text) {
  std::wstring wide = Widen(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  SendDlgItemMessageW(hwnd_, IDC_MODULE_LIST, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                      reinterpret_cast<LPARAM>(&item));
}

ModuleRow CMainDlg::GetModuleRow(int row) const {
  // Columns 0, 1 and 2 hold name, IP and MAC, the same order SetModuleRow and AppendModuleRows
  // write them in.
  return {ItemText(row, 0), ItemText(row, 1), ItemText(row, 2)};
}

void CMainDlg::SetModuleRow(int row, const ModuleRow& contents) {
  SetItemText(row, 0, contents.name);
  SetItemText(row, 1, contents.ip);
  SetItemText(row, 2, contents.mac);
}

void CMainDlg::AppendModuleRows(std::vector<ModuleRow>&& rows) {
  const HWND list = Item(IDC_MODULE_LIST);
  // Painting stops while rows are inserted; after the loop it is turned back on and the whole list
  // is invalidated, so the list paints once.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  int next = ModuleRowCount();
  for (const ModuleRow& row : rows) {
    std::wstring name = Widen(row.name);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = next++;
    item.pszText = name.data();
    const int at =
        static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // LVM_INSERTITEMW gives the new row's index or -1; on failure the remaining rows are dropped,
    // and the subitems are written to the returned index.
    if (at < 0) break;
    SetItemText(at, 1, row.ip);
    SetItemText(at, 2, row.mac);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void CMainDlg::ClearModuleRows() {
  // Marks are kept by row index and are cleared along with the rows, so that new rows do not show
  // the old rows' marks.
  marks_.clear();
  SendDlgItemMessageW(hwnd_, IDC_MODULE_LIST, LVM_DELETEALLITEMS, 0, 0);
}

void CMainDlg::MarkModuleRows(const std::vector<MarkedRow>& marked) {
  const auto rows = static_cast<std::size_t>(ModuleRowCount());
  std::size_t first = rows;
  std::size_t last = 0;
  bool any = false;
  for (const MarkedRow& m : marked) {
    if (m.row >= rows) continue;
    // The first time a row lies past its end, marks_ grows to the full row count in one step; rows
    // not named in this call keep their earlier flags.
    if (marks_.size() <= m.row) marks_.resize(rows);
    marks_[m.row] = m.flags;
    first = std::min<std::size_t>(first, m.row);
    last = std::max<std::size_t>(last, m.row);
    any = true;
  }
  // One redraw for the span: the list repaints only the rows it shows.
  if (any) SendDlgItemMessageW(hwnd_, IDC_MODULE_LIST, LVM_REDRAWITEMS, first, last);
}

int CMainDlg::SelectedModuleRow() const {
  // A search from -1 starts at the first row, and -1 comes back when no row is selected.
  return static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_MODULE_LIST, LVM_GETNEXTITEM,
                                              static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int CMainDlg::WorkModeIndex() const {
  return static_cast<int>(SendDlgItemMessageW(hwnd_, IDC_WORK_MODE, CB_GETCURSEL, 0, 0));
}

void CMainDlg::SetWorkModeIndex(int index) {
  SendDlgItemMessageW(hwnd_, IDC_WORK_MODE, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int CMainDlg::WorkModeItemData(int index) const {
  return static_cast<int>(
      SendDlgItemMessageW(hwnd_, IDC_WORK_MODE, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void CMainDlg::SetWorkModeItemData(int index, int data) {
  SendDlgItemMessageW(hwnd_, IDC_WORK_MODE, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

std::uint32_t CMainDlg::Address(int id) const {
  DWORD address = 0;  // blank fields read as 0
  SendDlgItemMessageW(hwnd_, id, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  return address;
}

void CMainDlg::SetAddress(int id, std::uint32_t address) {
  SendDlgItemMessageW(hwnd_, id, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

void CMainDlg::AddAdapterEntries(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    SendDlgItemMessageW(hwnd_, IDC_ADAPTER, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(Widen(entry).c_str()));
  }
  // The first entry is selected only when entries were added; an empty list leaves the selection
  // as it was.
  if (!entries.empty()) SendDlgItemMessageW(hwnd_, IDC_ADAPTER, CB_SETCURSEL, 0, 0);
}

// Any thread may call this; the task runs later on the window's thread, in posting order, once the
// queue's wake message arrives.
void CMainDlg::PostToUiThread(std::function<void()> task) { tasks_.Post(std::move(task)); }

}  // namespace nw::win32
