// The dialog's initialisation as a window sees it, its captions in both languages, the system
// menu's About item and the adapter list.
#include <gtest/gtest.h>

#include "dialog/main_dlg_presenter.h"
#include "dialog/resource_ids.h"
#include "host/settings.h"
#include "protocol/debug_trace.h"
#include "support/fake_view.h"
#include "support/presenter_environment.h"
#include "support/temp_dir.h"
#include "text/text_catalogue.h"

namespace nw {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// Notes each step of the initialisation by its kind, once for a run of the same kind.
void Note(Log& log, const std::string& step) {
  // A step is appended only when it differs from the last one. For example, ["form"] stays the
  // same after Note "form" and becomes ["form", "trace"] after Note "trace", so twenty caption
  // writes show as one "captions".
  if (log.empty() || log.back() != step) log.push_back(step);
}

// Each override notes the kind of call and then forwards to FakeView, so the fake's recorded state
// stays usable. SetWindowIcon only notes.
class RecordingView : public test::FakeView {
 public:
  explicit RecordingView(Log& log) : log_(log) {}

  void SetWindowCaption(const std::string& text) override {
    Note(log_, "window caption");
    FakeView::SetWindowCaption(text);
  }
  void SetControlText(int id, const std::string& text) override {
    // Only the three form boxes and the two port boxes are told apart. Any other id, the status
    // line included, counts as a caption.
    const bool form = id == IDC_TARGET_PORT || id == IDC_MODULE_PORT || id == IDC_MODULE_NAME;
    const bool ports = id == IDC_LOCAL_PORT || id == IDC_DEVICE_PORT;
    Note(log_, form ? "form" : ports ? "port boxes" : "captions");
    FakeView::SetControlText(id, text);
  }
  void SetWorkModeIndex(int index) override {
    Note(log_, "form");
    FakeView::SetWorkModeIndex(index);
  }
  void SetAddress(int id, std::uint32_t address) override {
    Note(log_, "addresses");
    FakeView::SetAddress(id, address);
  }
  void AddAboutMenuItem(const std::string& text, unsigned command) override {
    Note(log_, "about item");
    FakeView::AddAboutMenuItem(text, command);
  }
  void SetWindowIcon() override { Note(log_, "icon"); }
  void SetUpModuleList(const std::vector<std::string>& h, const std::vector<int>& w) override {
    Note(log_, "module list");
    FakeView::SetUpModuleList(h, w);
  }
  void SetWorkModeItemData(int index, int data) override {
    Note(log_, "item data");
    FakeView::SetWorkModeItemData(index, data);
  }
  void AddAdapterEntries(const std::vector<std::string>& entries) override {
    Note(log_, "adapter entries");
    FakeView::AddAdapterEntries(entries);
  }
  void LimitText(int id, int characters) override {
    Note(log_, "limits");
    FakeView::LimitText(id, characters);
  }
  void FocusControl(int id) override {
    Note(log_, "focus");
    FakeView::FocusControl(id);
  }

 private:
  // This refers to the fixture's log. In InitTest, log is declared before view, so it is built
  // first and outlives it.
  Log& log_;
};

class InitTest : public ::testing::Test {
 protected:
  // The trace sink set by a test captures this fixture, so it is cleared before the fixture goes
  // away.
  void TearDown() override { SetTraceSink(nullptr); }

  // The environment's callbacks note when the presenter asks for them.
  PresenterEnvironment Environment(bool chinese) {
    PresenterEnvironment e = test::TestEnvironment({40ms, 3}, settings.dir(), chinese);
    e.chooseLanguage = [this, chinese] {
      Note(log, "language");
      return test::LanguageOf(chinese);
    };
    e.settingsDirectory = [this] {
      Note(log, "settings");
      return std::optional(settings.dir());
    };
    // The init capture copies the test environment's adapter callback before e.adapters is
    // replaced. The wrapper then calls that copy, not itself.
    e.adapters = [this, inner = e.adapters] {
      Note(log, "adapter list");
      return inner();
    };
    return e;
  }

  test::TempDir settings;
  Log log;
  RecordingView view{log};
};

// The expected order shows the language chosen before the settings are read. The form is noted
// twice, once before the settings and once after the addresses, with two trace notes in between.
// Focus comes last.
TEST_F(InitTest, StepsComeInTheDialogsOrder) {
  SetTraceSink([this](const std::string&) { Note(log, "trace"); });
  MainDlgPresenter presenter(view, Environment(false));
  presenter.OnInitDialog();
  const Log expected = {
      "form",      "trace",  "about item",  "language",  "icon",           "settings",
      "addresses", "form",   "module list", "item data", "adapter list",   "adapter entries",
      "trace",     "limits", "port boxes",  "captions",  "window caption", "focus"};
  EXPECT_EQ(log, expected);
}

TEST_F(InitTest, WhatTheWindowShowsOnceInitialised) {
  const struct {
    int id;
    const char* english;
    const char* chinese;
  } captions[] = {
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
      {IDC_DOUBLE_CLICK_HINT,
       "Double click to obtain the configuration of the corresponding module",
       "双击模块列表中的模块，可以获取对应模块的配置"},
      {IDC_STATUS, "Operation Status:...", "操作状态:..."},
      {IDC_MODULE_NAME_LABEL, "Module Name:", "模块名:"},
      {IDC_ADAPTER_LABEL, "Adapter:", "适配器:"},
      {IDC_LOCAL_PORT_LABEL, "Comm Port_PC:", "本地通信端口:"},
      {IDC_DEVICE_PORT_LABEL, "Comm Port_DEV:", "模块通信端口:"},
      {IDC_LOCAL_PORT, "60000", "60000"},
      {IDC_DEVICE_PORT, "50000", "50000"},
      // The form as a missing settings file gives it.
      {IDC_MODULE_NAME, "NET MODULE", "NET MODULE"},
      {IDC_MODULE_PORT, "1124", "1124"},
      {IDC_TARGET_PORT, "1124", "1124"},
  };
  // Each language gets a fresh view, so no text from the first run can satisfy the second.
  for (const bool chinese : {false, true}) {
    SCOPED_TRACE(chinese ? "zh" : "en");
    RecordingView shown(log);
    MainDlgPresenter presenter(shown, Environment(chinese));
    presenter.OnInitDialog();
    for (const auto& c : captions) {
      EXPECT_EQ(shown.texts[c.id], chinese ? c.chinese : c.english) << "control " << c.id;
    }
    EXPECT_EQ(shown.caption, chinese ? "ORV NET网络参数配置工具_V1.20" : "ORV_Nodewright_V1.20");
    const std::vector<std::string> headings =
        chinese ? std::vector<std::string>{"模块名", "模块IP", "模块MAC"}
                : std::vector<std::string>{"Name", "IP", "MAC"};
    EXPECT_EQ(shown.headings, headings);
    // These are the three column widths for name, IP and MAC, in order.
    EXPECT_EQ(shown.widths, (std::vector<int>{115, 125, 131}));
    EXPECT_EQ(shown.itemData, (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    // Only the two port boxes are limited, to five characters, which is enough for 65535.
    EXPECT_EQ(shown.limits, (std::map<int, int>{{IDC_LOCAL_PORT, 5}, {IDC_DEVICE_PORT, 5}}));
    EXPECT_EQ(shown.focusHistory, std::vector<int>{IDC_SEARCH_MODULE});
    EXPECT_EQ(shown.aboutItems, std::vector<std::string>{"关于 Talmira(&A)..."});
    EXPECT_EQ(shown.aboutCommand, static_cast<unsigned>(IDM_ABOUTBOX));
    EXPECT_EQ(shown.mode, 0);
    // These are the defaults used when no settings file exists, for example 0xC0A80101 for
    // 192.168.1.1.
    EXPECT_EQ(shown.addresses, (std::map<int, std::uint32_t>{{IDC_MODULE_IP, 0xC0A80101},
                                                             {IDC_SUBNET_MASK, 0xFFFFFF00},
                                                             {IDC_GATEWAY, 0xC0A80102},
                                                             {IDC_TARGET_IP, 0xC0A80103}}));
    const NetworkAdapter lo = test::LoopbackNetworkAdapter();
    // Entries are numbered from 1 and followed by the adapter's description. The exchange binds
    // the first adapter listed.
    EXPECT_EQ(shown.adapterEntries, std::vector<std::string>{"1." + lo.description});
    EXPECT_EQ(presenter.exchange().adapter.ip, lo.ip);
    EXPECT_EQ(presenter.exchange().adapter.device, lo.device);
    EXPECT_TRUE(shown.messageBoxes.empty());
  }
}

// The language is chosen before the settings are shown, so a saved name reads in its code page.
TEST_F(InitTest, TheSavedFormShowsInTheChosenLanguagesCodePage) {
  // The name bytes are written raw. They only show as the expected text if the Chinese code page
  // is in force when the settings are shown.
  settings.Write(kSettingsFileName,
                 "[Internet]\nmodule_name=\xB1\xC3\xD5\xBE\nwork_type=7\nmodule_port=502\n"
                 "dest_port=77\nmodule_ip=10.0.0.9\n");
  MainDlgPresenter presenter(view, Environment(true));
  presenter.OnInitDialog();
  EXPECT_EQ(view.texts[IDC_MODULE_NAME], "泵站");
  EXPECT_EQ(view.mode, -1) << "a mode outside the list's entries shows no selection";
  EXPECT_EQ(view.texts[IDC_MODULE_PORT], "502");
  EXPECT_EQ(view.texts[IDC_TARGET_PORT], "77");
  EXPECT_EQ(view.addresses[IDC_MODULE_IP], 0x0A000009u);
}

TEST_F(InitTest, WithoutAnAdapterListTheListStaysEmpty) {
  PresenterEnvironment e = Environment(false);
  // An empty optional stands for a failed adapter query. Initialisation still goes on to set the
  // focus.
  e.adapters = [] { return std::optional<std::vector<NetworkAdapter>>(); };
  MainDlgPresenter presenter(view, e);
  presenter.OnInitDialog();
  EXPECT_TRUE(view.adapterEntries.empty());
  EXPECT_EQ(presenter.exchange().adapter.ip, "");
  EXPECT_EQ(view.focusHistory, std::vector<int>{IDC_SEARCH_MODULE});
}

TEST_F(InitTest, OnlyTheAboutCommandOpensTheAboutBox) {
  const struct {
    unsigned command;
    bool about;
  } cases[] = {
      {IDM_ABOUTBOX, true},
      {IDM_ABOUTBOX | 0x3, true},  // the low four bits are the system's own
      {IDM_ABOUTBOX | 0xF, true},
      {0x20, false},
      {0xF060, false},
      {0, false},
  };
  // One presenter handles every case. The about-box count is compared per case against its value
  // before the call.
  MainDlgPresenter presenter(view, Environment(false));
  presenter.OnInitDialog();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const int before = view.aboutBoxes;
    // The result is true exactly when the About box opens.
    EXPECT_EQ(presenter.OnSysCommand(c.command), c.about);
    EXPECT_EQ(view.aboutBoxes - before, c.about ? 1 : 0);
  }
  EXPECT_TRUE(view.messageBoxes.empty());
}

TEST_F(InitTest, TheAdapterListChoosesTheAdapterTheExchangeBindsTo) {
  // Each adapter's MAC ends in its index, so the exchange's adapterMac shows which adapter was
  // taken.
  const auto adapter = [](const std::string& name, const std::string& ip, unsigned index) {
    NetworkAdapter a;
    a.description = name + " (" + ip + ")";
    a.ip = ip;
    a.device = name;
    a.index = index;
    a.mac = {2, 0, 0, 0, 0, static_cast<std::uint8_t>(index)};
    return a;
  };
  const std::vector<NetworkAdapter> adapters = {adapter("nwa0", "10.1.0.1", 4),
                                                adapter("nwb0", "10.2.0.1", 5),
                                                adapter("nwc0", "10.3.0.1", 6)};
  PresenterEnvironment e = Environment(false);
  e.adapters = [adapters] { return std::optional(adapters); };
  MainDlgPresenter presenter(view, e);
  presenter.OnInitDialog();
  EXPECT_EQ(view.adapterEntries, (std::vector<std::string>{"1.nwa0 (10.1.0.1)", "2.nwb0 (10.2.0.1)",
                                                           "3.nwc0 (10.3.0.1)"}));
  ExchangeContext& exchange = presenter.exchange();
  EXPECT_EQ(exchange.adapter.ip, "10.1.0.1");

  // A first argument of 2 selects the third adapter, so it is a zero-based position. Its address,
  // device, index and MAC all reach the exchange.
  presenter.OnAdapterChanged(2, 3);
  EXPECT_EQ(exchange.adapter.ip, "10.3.0.1");
  EXPECT_EQ(exchange.adapter.device, "nwc0");
  EXPECT_EQ(exchange.adapter.index, 6u);
  EXPECT_EQ(exchange.adapterMac, (MacAddress{2, 0, 0, 0, 0, 6}));

  // The result is the position of the matching device. An unknown device gives -1 and leaves the
  // current adapter as it was.
  EXPECT_EQ(presenter.SelectAdapterByDevice("nwb0"), 1);
  EXPECT_EQ(exchange.adapter.ip, "10.2.0.1");
  EXPECT_EQ(presenter.SelectAdapterByDevice("nwz9"), -1);
  EXPECT_EQ(exchange.adapter.ip, "10.2.0.1") << "an unknown device changes nothing";
}

}  // namespace
}  // namespace nw
