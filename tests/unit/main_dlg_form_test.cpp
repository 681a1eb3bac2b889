// The Parameter form's rules, as the presenter keeps them for every window: the port boxes that
// must read as unsigned numbers (and the reading that stops at the first that does not), the
// untouched name that keeps its bytes, the work mode and its item data, the name's byte limit.
#include <gtest/gtest.h>

#include "dialog/main_dlg_presenter.h"
#include "dialog/resource_ids.h"
#include "host/settings.h"
#include "support/fake_view.h"
#include "support/loopback.h"
#include "support/presenter_environment.h"
#include "support/temp_dir.h"
#include "text/text_catalogue.h"

namespace nw {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 40ms;
const MacAddress kMac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const char kEnglishPrompt[] = "Please enter an unsigned integer.";
const char kChinesePrompt[] = "请输入一个无符号整数。";

class FormTest : public ::testing::Test {
 protected:
  void Open(bool chinese = false) {
    presenter = std::make_unique<MainDlgPresenter>(
        view, test::TestEnvironment({kTimeout, 3}, settings.dir(), chinese));
    presenter->OnInitDialog();
    view.texts[IDC_DEVICE_PORT] = std::to_string(peer.port());
    view.texts[IDC_LOCAL_PORT] = std::to_string(localPort);
    view.rows = {{"m", "10.0.0.1", FormatMacText(kMac)}};
    view.selectedRow = 0;
    view.messageBoxes.clear();
    view.focusHistory.clear();
    view.statusHistory.clear();
  }

  // The write request the peer hears, once the write has ended by silence.
  std::optional<ModulePacket> Written() {
    presenter->OnWriteConfig();
    auto d = peer.Receive(2s);
    view.queue.RunUntil([this] { return !presenter->exchange().busy(); }, 5s);
    if (!d) return std::nullopt;
    return d->packet;
  }

  test::TempDir settings;
  test::FakeView view;
  test::LoopbackPeer peer;
  std::uint16_t localPort = test::FreeLoopbackPort();
  std::unique_ptr<MainDlgPresenter> presenter;
};

// A port box that does not read (no number, or one above 65535) stops the reading there: one
// message, the focus in that box, nothing sent or saved, every box as the user left it.
TEST_F(FormTest, ABadPortBoxStopsTheReadingAtTheFirstBox) {
  const struct {
    const char* what;
    bool chinese;
    std::string target, module;
    int focus;
  } cases[] = {
      {"target 12a", false, "12a", "1124", IDC_TARGET_PORT},
      {"target empty", false, "", "1124", IDC_TARGET_PORT},
      {"target signed", false, "+5", "1124", IDC_TARGET_PORT},
      {"module negative", false, "80", "-1", IDC_MODULE_PORT},
      {"module too large", false, "80", "4294967296", IDC_MODULE_PORT},
      {"module past 65535", false, "80", "65536", IDC_MODULE_PORT},
      {"module 2^32 - 1", false, "80", "4294967295", IDC_MODULE_PORT},
      {"target past 65535", false, "70000", "80", IDC_TARGET_PORT},
      {"both bad: only the first is reported", false, "x", "y", IDC_TARGET_PORT},
      {"zh target 12a", true, "12a", "1124", IDC_TARGET_PORT},
  };
  const struct {
    const char* name;
    std::function<bool(MainDlgPresenter&)> run;  // true when the form was read
  } entries[] = {
      {"Enter", [](MainDlgPresenter& p) { return p.OnEnter(); }},
      {"read", [](MainDlgPresenter& p) { return p.ReadParameterForm().has_value(); }},
      {"save",
       [](MainDlgPresenter& p) {
         p.OnSaveParams();
         return false;
       }},
      {"write",
       [](MainDlgPresenter& p) {
         p.OnWriteConfig();
         return p.exchange().busy();
       }},
  };
  for (const auto& c : cases) {
    for (const auto& entry : entries) {
      SCOPED_TRACE(std::string(c.what) + " / " + entry.name);
      Open(c.chinese);
      view.texts[IDC_TARGET_PORT] = c.target;
      view.texts[IDC_MODULE_PORT] = c.module;
      view.texts[IDC_MODULE_NAME] = "typed name";
      view.mode = 3;
      auto texts = view.texts;
      const auto addresses = view.addresses;
      EXPECT_FALSE(entry.run(*presenter));
      texts[IDC_STATUS] = view.texts[IDC_STATUS];  // a save or write clears the Status line first
      EXPECT_EQ(view.messageBoxes,
                std::vector<std::string>{c.chinese ? kChinesePrompt : kEnglishPrompt});
      EXPECT_EQ(view.focusHistory, std::vector<int>{c.focus});
      EXPECT_EQ(view.texts, texts);
      EXPECT_EQ(view.mode, 3);
      EXPECT_EQ(view.addresses, addresses);
      EXPECT_FALSE(settings.Exists(kSettingsFileName)) << "a form that did not read was saved";
      EXPECT_FALSE(peer.Receive(std::chrono::milliseconds(0)).has_value())
          << "a form that did not read was sent";
      EXPECT_TRUE(view.IsEnabled(IDC_SET_MODULE));
      EXPECT_FALSE(presenter->exchange().busy());
    }
  }
}

TEST_F(FormTest, AFailedReadChangesNothingTheNextReadSees) {
  Open();
  ModuleParams form{.name =
                        "A\x81"
                        "B",
                    .mode = 1,
                    .ip = 1,
                    .mask = 2,
                    .gateway = 3,
                    .port = 4,
                    .targetIp = 5,
                    .targetPort = 6};
  presenter->WriteParameterForm(form);
  const std::string shown = view.texts[IDC_MODULE_NAME];
  ASSERT_EQ(shown,
            "A\xEF\xBF\xBD"
            "B");
  view.texts[IDC_MODULE_NAME] = "New";
  view.texts[IDC_MODULE_PORT] = "12a";  // the name comes after the ports
  ASSERT_FALSE(presenter->ReadParameterForm());
  // Back as it was shown: still the untouched name, with its very bytes.
  view.texts[IDC_MODULE_NAME] = shown;
  view.texts[IDC_MODULE_PORT] = "4";
  EXPECT_EQ(presenter->ReadParameterForm(), form);
}

TEST_F(FormTest, AnUntouchedNameKeepsItsVeryBytes) {
  const struct {
    const char* what;
    bool chinese;
    std::string bytes;                 // the name as it came
    std::string shown;                 // how the box shows it
    std::optional<std::string> typed;  // what the user put in the box; nothing: untouched
    std::string read;                  // the bytes the form reads back
  } cases[] = {
      {"undecodable, untouched",
       false,
       "A\x81"
       "B",
       "A\xEF\xBF\xBD"
       "B",
       {},
       "A\x81"
       "B"},
      {"undecodable, retyped", false,
       "A\x81"
       "B",
       "A\xEF\xBF\xBD"
       "B",
       "Pump", "Pump"},
      {"typed text without a place in the code page keeps the old bytes", false,
       "A\x81"
       "B",
       "A\xEF\xBF\xBD"
       "B",
       "泵",
       "A\x81"
       "B"},
      {"Latin-1, untouched", false, "Caf\xE9", "Café", {}, "Caf\xE9"},
      {"Latin-1, retyped", false, "Caf\xE9", "Café", "Café!", "Caf\xE9!"},
      {"GBK with a stray byte, untouched",
       true,
       "\xB1\xC3\xFF",
       "泵\xEF\xBF\xBD",
       {},
       "\xB1\xC3\xFF"},
      {"GBK, retyped", true, "\xB1\xC3\xFF", "泵\xEF\xBF\xBD", "泵站", "\xB1\xC3\xD5\xBE"},
      {"emptied", false, "Pump", "Pump", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.chinese);
    presenter->WriteParameterForm({c.bytes, 0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(view.texts[IDC_MODULE_NAME], c.shown);
    if (c.typed) view.texts[IDC_MODULE_NAME] = *c.typed;
    const std::optional<ModuleParams> read = presenter->ReadParameterForm();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->name, c.read);
    // Saving keeps the same bytes.
    presenter->OnSaveParams();
    EXPECT_EQ(LoadSettingsFile(settings.File(kSettingsFileName)).name, c.read);
  }
}

TEST_F(FormTest, AnUntouchedNameTravelsWithItsVeryBytes) {
  Open();
  presenter->WriteParameterForm(
      {"A\x81"
       "B\x8D",
       0, 1, 2, 3, 4, 5, 6});
  const std::optional<ModulePacket> request = Written();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(DecodeModuleParams(*request).name,
            "A\x81"
            "B\x8D");
}

TEST_F(FormTest, TheWorkModeListShowsNoSelectionForAModeOutsideItsEntries) {
  const struct { int mode, shown; } cases[] = {{0, 0}, {3, 3}, {-1, -1}, {4, -1}, {7, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Open();
    presenter->WriteParameterForm({"m", c.mode, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(view.mode, c.shown);
    EXPECT_EQ(presenter->ReadParameterForm()->mode, c.shown);
  }
}

// A write sends the selected entry's item data as the mode byte, and 0xFF for no selection.
TEST_F(FormTest, AWriteSendsTheWorkModeEntrysItemData) {
  const struct {
    int selected;
    std::optional<int> itemData;  // a view whose entry carries other data than its position
    std::uint8_t sent;
  } cases[] = {{0, {}, 0}, {2, {}, 2}, {3, {}, 3}, {-1, {}, 0xFF}, {1, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    Open();
    if (c.itemData) view.itemData[c.selected] = *c.itemData;
    view.mode = c.selected;
    const std::optional<ModulePacket> request = Written();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->bytes[offset::kWorkMode], c.sent);
    EXPECT_EQ(presenter->ReadParameterForm()->mode, c.selected) << "the form keeps the index";
  }
}

TEST_F(FormTest, AFormWrittenIntoTheControlsReadsBackTheSame) {
  for (const bool chinese : {false, true}) {
    SCOPED_TRACE(chinese);
    Open(chinese);
    ModuleParams written;
    written.name = chinese ? Utf8ToModuleBytes("网络模块一二三四五六", CodePage::kGbk).value()
                           : "NET MODULE 21 bytes!!";
    written.mode = 2;
    written.ip = 0xC0A80164;
    written.mask = 0xFFFF0000;
    written.gateway = 0x0A000001;
    written.port = 4001;
    written.targetIp = 0x08080808;
    written.targetPort = 65535;
    presenter->WriteParameterForm(written);
    EXPECT_EQ(view.texts[IDC_MODULE_NAME],
              chinese ? "网络模块一二三四五六" : "NET MODULE 21 bytes!!");
    EXPECT_EQ(view.texts[IDC_TARGET_PORT], "65535");
    EXPECT_EQ(view.texts[IDC_MODULE_PORT], "4001");
    EXPECT_EQ(view.mode, 2);
    EXPECT_EQ(view.addresses[IDC_SUBNET_MASK], 0xFFFF0000u);
    EXPECT_EQ(presenter->ReadParameterForm(), written);
    EXPECT_TRUE(view.messageBoxes.empty());
  }
}

TEST_F(FormTest, PortBoxesAllowBlanksAroundTheNumber) {
  Open();
  view.texts[IDC_TARGET_PORT] = " 80\t";
  view.texts[IDC_MODULE_PORT] = "0";
  const std::optional<ModuleParams> read = presenter->ReadParameterForm();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->targetPort, 80u);
  EXPECT_EQ(read->port, 0u);
}

TEST_F(FormTest, EnterClosesOnlyWhenTheFormReads) {
  Open();
  EXPECT_TRUE(presenter->OnEnter());
  EXPECT_TRUE(view.messageBoxes.empty());
  EXPECT_TRUE(view.focusHistory.empty());
  view.texts[IDC_TARGET_PORT] = "12a";
  EXPECT_FALSE(presenter->OnEnter());
  EXPECT_EQ(view.focusHistory, std::vector<int>{IDC_TARGET_PORT});
  EXPECT_FALSE(peer.Receive(std::chrono::milliseconds(0)).has_value());
}

// The name box takes what fits the module's 21 bytes in the language's code page.
TEST_F(FormTest, NameFitsTwentyOneBytesOfTheCodePage) {
  const std::string latin21(21, 'A');
  std::string han10;
  for (int i = 0; i < 10; ++i) han10 += "中";
  const struct {
    bool chinese;
    std::string typed;
    bool fits;
  } cases[] = {
      {false, latin21, true},
      {false, latin21 + "B", false},
      {false,
       [] {
         std::string s;
         for (int i = 0; i < 21; ++i) s += "é";
         return s;
       }(),
       true},
      {false, "AB中", false},  // no place in Windows-1252
      {true, han10, true},
      {true, han10 + "文", false},
      {true, std::string(19, 'x') + "中", true},
      {true, std::string(20, 'x') + "中", false},
      {true, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.chinese ? "zh " : "en ") + c.typed);
    Open(c.chinese);
    EXPECT_EQ(presenter->NameFits(c.typed), c.fits);
  }
}

// A module's name with a byte its code page does not decode (shown as U+FFFD): the user may still
// edit it. Only a newly typed character the code page cannot hold is refused; the bytes kept
// from the shown name travel as they were, the undecodable one included.
TEST_F(FormTest, ANameWithAnUndecodableByteCanBeEdited) {
  const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD as shown
  const struct {
    const char* what;
    bool chinese;
    std::string bytes;                // the module's name
    std::string typed;                // the box after the edit
    std::optional<std::string> sent;  // nothing: the edit is refused
  } cases[] = {
      {"append", false, "caf\x81", "caf" + kBad + "e",
       "caf\x81"
       "e"},
      {"append a 1252 letter", false, "caf\x81", "caf" + kBad + "\xC3\xA9", "caf\x81\xE9"},
      {"insert before it", false, "caf\x81", "cafe" + kBad, "cafe\x81"},
      {"change the first letter", false, "caf\x81", "Caf" + kBad, "Caf\x81"},
      {"delete a letter", false, "caf\x81", "ca" + kBad, "ca\x81"},
      {"delete the odd byte", false, "caf\x81", "caf", "caf"},
      {"two odd bytes, one deleted", false, "\x81-\x8D", kBad + "-", "\x81-"},
      {"a new U+FFFD typed", false, "caf\x81", "caf" + kBad + kBad, std::nullopt},
      {"a character 1252 lacks", false, "caf\x81", "caf" + kBad + "中", std::nullopt},
      {"past 21 bytes", false, "caf\x81", "caf" + kBad + std::string(18, 'x'), std::nullopt},
      {"exactly 21 bytes", false, "caf\x81", "caf" + kBad + std::string(17, 'x'),
       "caf\x81" + std::string(17, 'x')},
      {"GBK: a lone lead byte", true, "\xD6\xD0\x81", "\xE4\xB8\xAD" + kBad + "x", "\xD6\xD0\x81x"},
      {"GBK: a byte GBK never uses", true, "ab\xFF", "Xab" + kBad, "Xab\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.chinese);
    ModuleParams read = DefaultSettings();
    read.name = c.bytes;
    presenter->WriteParameterForm(read);  // as a read of the module does
    const std::string shown = view.texts[IDC_MODULE_NAME];
    ASSERT_NE(shown.find(kBad), std::string::npos) << "the odd byte shows as U+FFFD";
    EXPECT_EQ(presenter->NameFits(c.typed), c.sent.has_value());
    if (!c.sent) continue;
    view.texts[IDC_MODULE_NAME] = c.typed;
    const std::optional<ModuleParams> form = presenter->ReadParameterForm();
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->name, *c.sent);
  }
}

}  // namespace
}  // namespace nw
