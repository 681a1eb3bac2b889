// The window's texts in each language: every caption, the column headings and widths, the
// system-menu item, the start-up state of the boxes and the focus.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "dialog/resource_ids.h"
#include "text/text_catalogue.h"
#include "wide_text.h"
#include "window_harness.h"

namespace nw::win32::test {
namespace {

// One control's expected text in each language.
struct Caption {
  int id;
  const char* english;
  const char* chinese;
};

// The two port boxes read the same in both languages; they are listed here so that their start-up
// values are checked too.
const Caption kCaptions[] = {
    {IDC_SEARCH_MODULE, "SEARCH MODULE", "搜索模块"},
    {IDC_SET_MODULE, "SET MODULE", "配置模块"},
    {IDC_RESET_MODULE, "RESET MODULE", "复位模块"},
    {IDC_SAVE_PARAMS, "SAVE PARAMETER", "保存软件参数配置"},
    {IDC_NETWORK_GROUP, "Network Parameter", "网络参数配置"},
    {IDC_WORK_MODE_LABEL, "Work Mode:", "工作模式:"},
    {IDC_MODULE_PORT_LABEL, "Module Port:", "模块端口:"},
    {IDC_MODULE_IP_LABEL, "Module IP:", "模块IP:"},
    {IDC_SUBNET_MASK_LABEL, "Subnet Mask:", "子网掩码:"},
    {IDC_GATEWAY_LABEL, "Def Gateway:", "默认网关:"},
    {IDC_TARGET_IP_LABEL, "Target IP:", "目的IP:"},
    {IDC_TARGET_PORT_LABEL, "Target Port:", "目的端口:"},
    {IDC_OPERATION_GROUP, "Operation", "操作"},
    {IDC_MODULE_LIST_GROUP, "Module List", "模块列表"},
    {IDC_DOUBLE_CLICK_HINT, "Double click to obtain the configuration of the corresponding module",
     "双击模块列表中的模块，可以获取对应模块的配置"},
    {IDC_STATUS, "Operation Status:...", "操作状态:..."},
    {IDC_MODULE_NAME_LABEL, "Module Name:", "模块名:"},
    {IDC_ADAPTER_LABEL, "Adapter:", "适配器:"},
    {IDC_LOCAL_PORT_LABEL, "Comm Port_PC:", "本地通信端口:"},
    {IDC_DEVICE_PORT_LABEL, "Comm Port_DEV:", "模块通信端口:"},
    {IDC_LOCAL_PORT, "60000", "60000"},
    {IDC_DEVICE_PORT, "50000", "50000"},
};

// The parameter is true for Chinese and false for English.
class WindowLanguage : public ::testing::TestWithParam<bool> {};

TEST_P(WindowLanguage, EveryCaptionAndTheWindowCaption) {
  const bool chinese = GetParam();
  TestWindow window(chinese);
  EXPECT_EQ(WindowText(window.hwnd()),
            chinese ? "ORV NET网络参数配置工具_V1.20" : "ORV_Nodewright_V1.20");
  for (const Caption& c : kCaptions) {
    // Streaming the id names the failing control in the report.
    EXPECT_EQ(window.Text(c.id), chinese ? c.chinese : c.english) << "control " << c.id;
  }
}

TEST_P(WindowLanguage, ModuleListColumnsAndStyles) {
  const bool chinese = GetParam();
  TestWindow window(chinese);
  const HWND list = window.Item(IDC_MODULE_LIST);
  const std::vector<std::string> headings =
      chinese ? std::vector<std::string>{"模块名", "模块IP", "模块MAC"}
              : std::vector<std::string>{"Name", "IP", "MAC"};
  // Expected widths in pixels, checked for exact equality.
  const int widths[] = {115, 125, 131};
  // A nonzero LVM_GETCOLUMNW result means the column exists; ASSERT stops before reading a missing
  // column's fields.
  for (int i = 0; i < 3; ++i) {
    wchar_t text[32] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = 32;
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(Narrow(text), headings[static_cast<std::size_t>(i)]);
    EXPECT_EQ(column.cx, widths[i]);  // pixels, at the 96 dots per inch of the test display
  }
  const auto extended = SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  // Masking with both flags means that other extended styles on the list do not affect the check.
  EXPECT_EQ(extended & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
            LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

// The About item is Chinese whatever the language, and it is the string table's IDS_ABOUTBOX.
TEST_P(WindowLanguage, AboutItemAfterASeparatorInTheSystemMenu) {
  TestWindow window(GetParam());
  // FALSE returns the window's current system menu as it is, rather than resetting it to the
  // default.
  HMENU menu = GetSystemMenu(window.hwnd(), FALSE);
  const int count = GetMenuItemCount(menu);
  // At least two items, so that `count - 2` is a valid position for the separator.
  ASSERT_GE(count, 2);
  EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
  EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR,
            static_cast<UINT>(MF_SEPARATOR));
  wchar_t item[64] = {};
  // Looked up by command id, not by position.
  GetMenuStringW(menu, IDM_ABOUTBOX, item, 64, MF_BYCOMMAND);
  EXPECT_EQ(Narrow(item), "关于 Talmira(&A)...");
  wchar_t table[64] = {};
  // The same text loaded from the executable's string table must match the menu item exactly.
  LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, table, 64);
  EXPECT_EQ(Narrow(table), Narrow(item));
}

TEST_P(WindowLanguage, StartsWithTheSearchButtonFocusedAsTheDefault) {
  TestWindow window(GetParam());
  const HWND search = window.Item(IDC_SEARCH_MODULE);
  EXPECT_EQ(GetFocus(), search);
  // WM_GETDLGCODE carries DLGC_DEFPUSHBUTTON only for the default push button, so this shows that
  // Search is both focused and default.
  EXPECT_NE(SendMessageW(search, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0);
}

// Marked rows are tinted when drawn and their info tip, made when it is asked for, says why in
// the window's language; an unmarked row keeps the list's own colour and tip.
TEST_P(WindowLanguage, MarkedRowsAreTintedAndTheirTipSaysWhy) {
  TestWindow window(GetParam());
  CMainDlg& dialog = window.dialog();
  const HWND list = window.Item(IDC_MODULE_LIST);
  // Two rows, at indices 0 and 1.
  dialog.AppendModuleRows(
      {{"A", "10.0.0.1", "02:00:00:00:00:01"}, {"B", "10.0.0.2", "02:00:00:00:00:02"}});
  const ConflictFlags flags = kConflictSharedIp | kConflictOutsideSubnet;
  // Only row 1 carries flags. The row-9 entry names no row, and marking it must neither fail nor
  // mark anything.
  dialog.MarkModuleRows({{1, flags}, {9, kConflictSharedMac}});  // no row 9: left alone
  // Sends the list's info-tip notification to the window as the list would. The buffer is filled
  // beforehand, so a handler that leaves it alone shows up as "list's own".
  const auto tip = [&](int row) {
    wchar_t text[512] = L"list's own";
    NMLVGETINFOTIPW info{};
    info.hdr = {list, IDC_MODULE_LIST, static_cast<UINT>(LVN_GETINFOTIPW)};
    info.pszText = text;
    info.cchTextMax = 512;
    info.iItem = row;
    SendMessageW(window.hwnd(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&info));
    return Narrow(text);
  };
  // Asks for the item pre-paint colour. The background starts as CLR_DEFAULT, so any change comes
  // from the window's handler.
  const auto tint = [&](int row) {
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr = {list, IDC_MODULE_LIST, static_cast<UINT>(NM_CUSTOMDRAW)};
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    draw.clrTextBk = CLR_DEFAULT;
    SendMessageW(window.hwnd(), WM_NOTIFY, IDC_MODULE_LIST, reinterpret_cast<LPARAM>(&draw));
    return draw.clrTextBk;
  };
  // The warning for two flags spans more than one line, so it must contain a newline.
  const std::string why = dialog.presenter().ModuleRowWarning(flags);
  EXPECT_NE(why.find('\n'), std::string::npos) << why;
  EXPECT_EQ(tip(1), why);
  EXPECT_EQ(tip(0), "list's own");
  EXPECT_EQ(tint(1), RGB(255, 236, 179));
  EXPECT_EQ(tint(0), CLR_DEFAULT);
  // After clearing and adding rows again, index 1 must come back unmarked, so marks are not kept
  // across a clear.
  dialog.ClearModuleRows();
  dialog.AppendModuleRows(
      {{"C", "10.0.0.3", "02:00:00:00:00:03"}, {"D", "10.0.0.4", "02:00:00:00:00:04"}});
  EXPECT_EQ(tint(1), CLR_DEFAULT) << "new rows start unmarked";
  EXPECT_EQ(tip(1), "list's own");
}

// Names the two instances after the language.
INSTANTIATE_TEST_SUITE_P(EnglishAndChinese, WindowLanguage, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Chinese" : "English"; });

// The settings file is missing: the form shows the defaults, pushed into its controls.
TEST(WindowStart, FormFromTheSettingsDefaultsAndTheAdapterChosen) {
  TestWindow window;
  EXPECT_EQ(window.Text(IDC_MODULE_NAME), "NET MODULE");
  EXPECT_EQ(SendMessageW(window.Item(IDC_WORK_MODE), CB_GETCURSEL, 0, 0), 0);
  // Addresses are compared as 32-bit values read from the address controls.
  EXPECT_EQ(window.Address(IDC_MODULE_IP), 0xC0A80101u);
  EXPECT_EQ(window.Address(IDC_SUBNET_MASK), 0xFFFFFF00u);
  EXPECT_EQ(window.Address(IDC_GATEWAY), 0xC0A80102u);
  EXPECT_EQ(window.Address(IDC_TARGET_IP), 0xC0A80103u);
  EXPECT_EQ(window.Text(IDC_MODULE_PORT), "1124");
  EXPECT_EQ(window.Text(IDC_TARGET_PORT), "1124");
  // The adapter check runs only when the test environment provides an adapter address.
  if (TestAdapterIp()) {
    const HWND adapters = window.Item(IDC_ADAPTER);
    EXPECT_EQ(SendMessageW(adapters, CB_GETCURSEL, 0, 0), 0);
    // rfind at position 0 is a prefix test: the first entry is numbered "1.".
    EXPECT_EQ(window.Text(IDC_ADAPTER).rfind("1.", 0), 0u) << window.Text(IDC_ADAPTER);
  }
}

// The entries in the platform's order; a selection change chooses the adapter at that position.
TEST(AdapterList, SelectionChangeChoosesTheAdapterAtThatPosition) {
  const std::vector<NetworkAdapter> adapters = {
      {"Ethernet A", {2, 0, 0, 0, 0, 1}, "10.1.0.5", "eth-a", 3},
      {"Wi-Fi B", {2, 0, 0, 0, 0, 2}, "10.2.0.6", "wifi-b", 7},
      {"Virtual C", {2, 0, 0, 0, 0, 3}, "0.0.0.0", "virt-c", 9}};
  // The window takes its adapter list from this lambda, which returns a copy of the vector.
  TestWindow window(false, [adapters] { return std::optional(adapters); });
  const HWND list = window.Item(IDC_ADAPTER);
  ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 3);
  // Entries are numbered from 1 in the order the adapters were given.
  const std::vector<std::string> entries = {"1.Ethernet A", "2.Wi-Fi B", "3.Virtual C"};
  for (int i = 0; i < 3; ++i) {
    wchar_t entry[64] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(Narrow(entry), entries[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
  // Selection 0 at start-up means the first adapter is the one in use.
  EXPECT_EQ(window.dialog().presenter().exchange().adapter.ip, "10.1.0.5");
  // Choosing 2 and then 1 moves the selection both ways, and each choice differs from the starting
  // 0.
  for (const int choice : {2, 1}) {
    // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the test sends the notification itself,
    // as the combo box would after a user choice.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(choice), 0);
    SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_ADAPTER, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(window.dialog().presenter().exchange().adapter.ip,
              adapters[static_cast<std::size_t>(choice)].ip);
  }
}

}  // namespace
}  // namespace nw::win32::test
