// The main window as its template makes it: every control's class, style and place in dialog
// units, in template order, and the tab order that follows from it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "dialog/field_controls.h"
#include "dialog/resource_ids.h"
#include "wide_text.h"
#include "window_harness.h"

namespace nw::win32::test {
namespace {

enum Kind { kButton, kList, kEdit, kCombo, kAddress, kGroup, kLabel };

// One row of the expected template; `place` holds x, y, width and height in the left, top, right
// and bottom fields.
struct Control {
  int id;
  Kind kind;
  DWORD style;  // the bits of the kind's mask the control must have
  RECT place;   // x, y, width, height in dialog units
};

// The bits each kind's style is checked over (tab stop included everywhere: it must be absent
// where the table does not ask for it).
DWORD StyleMask(Kind kind) {
  // WS_TABSTOP is in every mask, so a control whose row leaves it out (every label and group)
  // fails if it has a tab stop.
  switch (kind) {
    case kButton:
    case kGroup:
      return BS_TYPEMASK | BS_FLAT | WS_TABSTOP;
    case kList:
      return LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP;
    case kEdit:
      return ES_AUTOHSCROLL | ES_MULTILINE | ES_NUMBER | WS_TABSTOP;
    case kCombo:  // the scroll bar belongs to the drop-down list: checked there
      // The two low style bits hold the combo type, so a drop-down combo and a drop-down list are
      // told apart.
      return 0x3 | CBS_SORT | WS_TABSTOP;
    case kAddress:
    case kLabel:
      return WS_TABSTOP;
  }
  return 0;
}

// Compared without regard to case, since the platform may report a class name in a different case.
const wchar_t* ClassName(Kind kind) {
  switch (kind) {
    case kButton:
    case kGroup:
      return L"Button";
    case kList:
      return L"SysListView32";
    case kEdit:
      return L"Edit";
    case kCombo:
      return L"ComboBox";
    case kAddress:
      return L"SysIPAddress32";
    case kLabel:
      return L"Static";
  }
  return L"";
}

// Position and size: the platform converts each of the four to pixels on its own.
constexpr RECT At(int x, int y, int w, int h) { return {x, y, w, h}; }
constexpr DWORD kFlat = BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP;
// ES_NUMBER and ES_MULTILINE are in the edit mask but not in this style, so they must be absent
// from every edit box.
constexpr DWORD kEditStyle = ES_AUTOHSCROLL | WS_TABSTOP;

// The order is the dialog's child order, which the test reads through the window list and which
// also sets the tab order. The 0xFFFF entry is matched against the low 16 bits of its identifier.
const std::vector<Control> kTemplate = {
    {IDC_SEARCH_MODULE, kButton, kFlat, At(25, 187, 135, 22)},
    {IDC_MODULE_LIST, kList, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, At(193, 72, 210, 215)},
    {IDC_SET_MODULE, kButton, kFlat, At(25, 212, 135, 22)},
    {IDC_MODULE_NAME, kEdit, kEditStyle, At(74, 44, 100, 12)},
    {IDC_WORK_MODE, kCombo, CBS_DROPDOWNLIST | WS_TABSTOP, At(74, 60, 55, 52)},
    {IDC_MODULE_IP, kAddress, WS_TABSTOP, At(74, 77, 100, 12)},
    {IDC_SUBNET_MASK, kAddress, WS_TABSTOP, At(74, 93, 100, 12)},
    {IDC_GATEWAY, kAddress, WS_TABSTOP, At(74, 109, 100, 12)},
    {IDC_MODULE_PORT, kEdit, kEditStyle, At(74, 124, 40, 12)},
    {IDC_TARGET_IP, kAddress, WS_TABSTOP, At(74, 141, 100, 12)},
    {IDC_TARGET_PORT, kEdit, kEditStyle, At(74, 156, 40, 12)},
    {IDC_RESET_MODULE, kButton, kFlat, At(25, 237, 135, 22)},
    {IDC_SAVE_PARAMS, kButton, kFlat, At(25, 262, 135, 22)},
    {IDC_NETWORK_GROUP, kGroup, BS_GROUPBOX, At(4, 3, 177, 170)},
    {IDC_WORK_MODE_LABEL, kLabel, 0, At(11, 62, 57, 8)},
    {IDC_MODULE_PORT_LABEL, kLabel, 0, At(11, 126, 62, 8)},
    {IDC_MODULE_IP_LABEL, kLabel, 0, At(11, 79, 62, 8)},
    {IDC_SUBNET_MASK_LABEL, kLabel, 0, At(11, 95, 61, 8)},
    {IDC_GATEWAY_LABEL, kLabel, 0, At(11, 111, 61, 8)},
    {IDC_TARGET_IP_LABEL, kLabel, 0, At(11, 143, 60, 8)},
    {IDC_TARGET_PORT_LABEL, kLabel, 0, At(11, 159, 62, 8)},
    {IDC_OPERATION_GROUP, kGroup, BS_GROUPBOX, At(6, 176, 175, 116)},
    {IDC_MODULE_LIST_GROUP, kGroup, BS_GROUPBOX, At(186, 40, 222, 252)},
    {IDC_DOUBLE_CLICK_HINT, kLabel, 0, At(198, 50, 199, 18)},
    {IDC_STATUS, kLabel, 0, At(11, 303, 369, 10)},
    {IDC_MODULE_NAME_LABEL, kLabel, 0, At(11, 47, 60, 8)},
    {IDC_ADAPTER, kCombo, CBS_DROPDOWN | WS_TABSTOP, At(221, 12, 187, 84)},
    {IDC_ADAPTER_LABEL, kLabel, 0, At(182, 14, 36, 8)},
    {0xFFFF, kGroup, BS_GROUPBOX, At(7, 292, 401, 25)},
    {IDC_LOCAL_PORT_LABEL, kLabel, 0, At(11, 16, 60, 8)},
    {IDC_DEVICE_PORT_LABEL, kLabel, 0, At(10, 30, 62, 8)},
    {IDC_LOCAL_PORT, kEdit, kEditStyle, At(74, 13, 40, 12)},
    {IDC_DEVICE_PORT, kEdit, kEditStyle, At(74, 27, 40, 12)},
};

// GW_CHILD and then GW_HWNDNEXT walk the children in z-order, the order the dialog created them
// from its template.
std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    children.push_back(c);
  }
  return children;
}

// Either a plain border or a sunken client edge counts.
bool HasBorder(HWND control) {
  return (GetWindowLongPtrW(control, GWL_STYLE) & WS_BORDER) != 0 ||
         (GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
}

// The styles the controls were created with, by identifier: a combo box hands its scroll bar on
// to its drop-down list, which shows it only when the entries need it.
std::map<int, DWORD>* g_created = nullptr;

// The CBT hook runs before each window is created; for a child window `hMenu` carries its control
// identifier, so the style is recorded by its low 16 bits before the control can change it.
LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && g_created != nullptr) {
    const CREATESTRUCTW& create = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    if ((create.style & WS_CHILD) != 0) {
      (*g_created)[static_cast<int>(reinterpret_cast<INT_PTR>(create.hMenu) & 0xFFFF)] =
          create.style;
    }
  }
  // Passing the call on leaves any other hooks on this thread working.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(WindowTemplate, EveryControlInTemplateOrderWithItsClassStyleAndPlace) {
  std::map<int, DWORD> created;
  g_created = &created;
  // The hook covers only this thread and only the window's creation; it is removed and the map
  // pointer cleared at once, so later windows are not recorded through a pointer to a map that is
  // gone.
  HHOOK hook = SetWindowsHookExW(WH_CBT, RecordCreation, nullptr, GetCurrentThreadId());
  TestWindow window;
  UnhookWindowsHookEx(hook);
  g_created = nullptr;
  ASSERT_NE(window.hwnd(), nullptr);
  // The focus away from the buttons: a focused push button is the default one for the while.
  SendMessageW(window.hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window.Item(IDC_MODULE_NAME)),
               TRUE);
  const std::vector<HWND> children = Children(window.hwnd());
  // Checking the count first keeps `children[i]` in range inside the loop.
  ASSERT_EQ(children.size(), kTemplate.size());
  for (std::size_t i = 0; i < kTemplate.size(); ++i) {
    const Control& c = kTemplate[i];
    const HWND control = children[i];
    SCOPED_TRACE("control " + std::to_string(i) + ", id " + std::to_string(c.id));
    // Compared in the low 16 bits, as the template stores identifiers.
    EXPECT_EQ(GetDlgCtrlID(control) & 0xFFFF, c.id);
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    EXPECT_EQ(_wcsicmp(name, ClassName(c.kind)), 0) << Narrow(name);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    // Only the bits of the kind's mask are compared, so bits the platform adds by itself do not
    // matter.
    EXPECT_EQ(style & StyleMask(c.kind), c.style) << std::hex << style;
    if (c.kind == kEdit || c.kind == kList) {
      EXPECT_TRUE(HasBorder(control));
    }
    if (c.kind == kCombo) {
      // The creation style is used because, as noted above, the live combo box hands its scroll
      // bar on to its drop-down list.
      EXPECT_NE(created[c.id] & WS_VSCROLL, 0u);
    }
    RECT place = c.place;
    // MapDialogRect turns all four fields into pixels, width and height included, and the expected
    // right and bottom are then the left and top plus those sizes.
    MapDialogRect(window.hwnd(), &place);
    const RECT expected = {place.left, place.top, place.left + place.right,
                           place.top + place.bottom};
    RECT actual;
    GetWindowRect(control, &actual);
    // The rectangle is converted from screen coordinates to the dialog's client coordinates as two
    // points, its top-left and bottom-right corners.
    MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    // A combo box's height in the template is its drop-down list's.
    if (c.kind != kCombo) {
      EXPECT_EQ(actual.bottom, expected.bottom);
    }
  }
}

// Whatever fields the table lists, each has a box of its kind and a label in the template.
TEST(WindowTemplate, EveryFieldHasABoxOfItsKindAndALabel) {
  TestWindow window;
  ASSERT_NE(window.hwnd(), nullptr);
  for (const FieldSpec& spec : kModuleFields) {
    SCOPED_TRACE(std::string(spec.key));
    const FieldControl c = ControlOf(spec.field);
    // Address fields expect an IP address box, the work mode expects a combo box, and any other
    // kind expects an edit box.
    const Kind kind = spec.kind == FieldKind::kIpv4       ? kAddress
                      : spec.kind == FieldKind::kWorkMode ? kCombo
                                                          : kEdit;
    wchar_t name[64] = {};
    ASSERT_NE(window.Item(c.box), nullptr);
    GetClassNameW(window.Item(c.box), name, 64);
    EXPECT_EQ(_wcsicmp(name, ClassName(kind)), 0) << Narrow(name);
    ASSERT_NE(window.Item(c.label), nullptr);
    GetClassNameW(window.Item(c.label), name, 64);
    EXPECT_EQ(_wcsicmp(name, ClassName(kLabel)), 0) << Narrow(name);
  }
}

TEST(WindowTemplate, DialogFrameSizeAndFont) {
  TestWindow window;
  const HWND dialog = window.hwnd();
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
  for (const DWORD bit : std::initializer_list<DWORD>{WS_POPUP, WS_CAPTION, WS_SYSMENU,
                                                      WS_MINIMIZEBOX, DS_MODALFRAME}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
  EXPECT_NE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
  // Centred in the work area.
  RECT frame;
  GetWindowRect(dialog, &frame);
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // The doubled centres are compared so that no halving is needed; the tolerance of 2 allows for
  // rounding when the frame and the work area differ by an odd number of pixels.
  EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 2);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 2);
  // 415 × 320 dialog units is the client size, converted with the dialog's own font.
  RECT size = {0, 0, 415, 320};
  MapDialogRect(dialog, &size);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
  // The face name is compared after conversion to narrow text.
  EXPECT_EQ(Narrow(font.lfFaceName), "宋体");
  HDC dc = GetDC(dialog);
  // A negative lfHeight is the character height; 10 points at 96 dpi gives MulDiv(10, 96, 72) = 13
  // pixels, with 13.33 rounded.
  EXPECT_EQ(font.lfHeight, -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72));
  ReleaseDC(dialog, dc);
}

// Sixteen steps from the first stop must come back to it, which proves the cycle closes. The
// module list has no tab stop in the table, so Tab skips it, and so do every label and group.
TEST(WindowTemplate, TabGoesThroughTheTabStopsInTemplateOrder) {
  TestWindow window;
  const std::vector<int> expected = {
      IDC_SEARCH_MODULE, IDC_SET_MODULE,  IDC_MODULE_NAME,  IDC_WORK_MODE,
      IDC_MODULE_IP,     IDC_SUBNET_MASK, IDC_GATEWAY,      IDC_MODULE_PORT,
      IDC_TARGET_IP,     IDC_TARGET_PORT, IDC_RESET_MODULE, IDC_SAVE_PARAMS,
      IDC_ADAPTER,       IDC_LOCAL_PORT,  IDC_DEVICE_PORT,  IDC_SEARCH_MODULE};
  std::vector<int> visited;
  HWND at = window.Item(IDC_SEARCH_MODULE);
  visited.push_back(GetDlgCtrlID(at));
  for (std::size_t i = 1; i < expected.size(); ++i) {
    at = GetNextDlgTabItem(window.hwnd(), at, FALSE);
    visited.push_back(GetDlgCtrlID(at));
  }
  EXPECT_EQ(visited, expected);
}

TEST(WindowTemplate, WorkModeEntriesComeFromTheTemplate) {
  TestWindow window;
  const HWND modes = window.Item(IDC_WORK_MODE);
  const std::vector<std::string> expected = {"TCP_Server", "TCP_Client", "UDP_Server",
                                             "UDP_Client"};
  ASSERT_EQ(SendMessageW(modes, CB_GETCOUNT, 0, 0), 4);
  for (int i = 0; i < 4; ++i) {
    wchar_t entry[32] = {};
    SendMessageW(modes, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(Narrow(entry), expected[static_cast<std::size_t>(i)]);
    // Each entry's item data equals its index, so the mode taken from a selection is its position
    // in the list.
    EXPECT_EQ(SendMessageW(modes, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), i);
  }
}

}  // namespace
}  // namespace nw::win32::test
