// The dialog's settings: the form loaded at start and saved by "SAVE PARAMETER", with the Status
// line and the message box each outcome shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dialog/main_dlg_presenter.h"
#include "dialog/resource_ids.h"
#include "host/settings.h"
#include "support/fake_view.h"
#include "support/presenter_environment.h"
#include "support/temp_dir.h"
#include "text/text_catalogue.h"

namespace nw {
namespace {

using namespace std::chrono_literals;

// The exact bytes a save of the defaults must write: one section and eight keys in this order,
// each line ending in a newline. The key names are compared as written.
const char kDefaultFile[] =
    "[Internet]\n"
    "module_name=NET MODULE\n"
    "work_type=0\n"
    "module_ip=192.168.1.1\n"
    "mask=255.255.255.0\n"
    "getway=192.168.1.2\n"
    "module_port=1124\n"
    "dest_ip=192.168.1.3\n"
    "dest_port=1124\n";

class DialogSettingsTest : public ::testing::Test {
 protected:
  // The status history is cleared after initialisation, so tests see only what follows. IDC_STATUS
  // still holds the start-up text.
  std::unique_ptr<MainDlgPresenter> Open(test::FakeView& view, std::optional<std::string> directory,
                                         bool chinese = false) {
    auto presenter = std::make_unique<MainDlgPresenter>(
        view, test::TestEnvironment({40ms, 3}, std::move(directory), chinese));
    presenter->OnInitDialog();
    view.statusHistory.clear();
    return presenter;
  }

  // A fresh empty directory for each test.
  test::TempDir dir;
};

TEST_F(DialogSettingsTest, FirstRunShowsDefaultsAndSaveWritesTheEightKeysInOrder) {
  test::FakeView view;
  auto presenter = Open(view, dir.dir());
  // No config.ini exists yet, so the form holds the defaults.
  EXPECT_EQ(presenter->ReadParameterForm(), DefaultSettings());
  presenter->OnSaveParams();
  EXPECT_EQ(dir.Read(kSettingsFileName), kDefaultFile);
  // A save first shows the bare prefix, then the success text.
  EXPECT_EQ(view.statusHistory,
            (std::vector<std::string>{"Operation status:", "Operation status:Save successful"}));
  EXPECT_TRUE(view.messageBoxes.empty());
}

// A config.ini that is there but cannot be read gives the defaults, and the Status line says so:
// a save or a write would otherwise send them without the user knowing.
TEST_F(DialogSettingsTest, AnUnreadableFileIsNamedOnTheStatusLine) {
  const struct {
    const char* what;
    bool chinese;
    std::function<void(const test::TempDir&)> make;
    const char* status;
  } cases[] = {
      {"missing", false, [](const test::TempDir&) {}, "Operation Status:..."},
      {"readable", false, [](const test::TempDir& d) { d.Write(kSettingsFileName, kDefaultFile); },
       "Operation Status:..."},
      {"a folder", false,
       [](const test::TempDir& d) { std::filesystem::create_directory(d.File(kSettingsFileName)); },
       "Operation status:Read config.ini failed, default parameters shown"},
      {"too large", false,
       [](const test::TempDir& d) {
         // One byte over the size limit is enough to refuse the file.
         d.Write(kSettingsFileName, std::string(kMaxSettingsFileBytes + 1, ';'));
       },
       "Operation status:Read config.ini failed, default parameters shown"},
      {"a folder, Chinese", true,
       [](const test::TempDir& d) { std::filesystem::create_directory(d.File(kSettingsFileName)); },
       "操作状态:读取config.ini失败,显示默认参数"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own directory, so one case's file cannot reach the next.
    const test::TempDir place;
    c.make(place);
    test::FakeView view;
    auto presenter = Open(view, place.dir(), c.chinese);
    // Read from the control itself, because Open cleared the history.
    EXPECT_EQ(view.texts[IDC_STATUS], c.status);
    EXPECT_EQ(presenter->ReadParameterForm(), DefaultSettings());
  }
}

TEST_F(DialogSettingsTest, WithoutADirectoryTheFormHasDefaultsAndSaveFails) {
  for (const bool chinese : {false, true}) {
    SCOPED_TRACE(chinese);
    test::FakeView view;
    auto presenter = Open(view, std::nullopt, chinese);
    EXPECT_EQ(presenter->ReadParameterForm(), DefaultSettings());
    presenter->OnSaveParams();
    // Failure shows a message box and leaves only the bare prefix on the status line.
    EXPECT_EQ(view.messageBoxes, std::vector<std::string>{chinese ? "保存失败" : "Save failed"});
    EXPECT_EQ(view.statusHistory,
              std::vector<std::string>{chinese ? "操作状态:" : "Operation status:"});
  }
}

// Places no one can write to, root included.
TEST_F(DialogSettingsTest, UnwritablePlacesShowSaveFailed) {
  // A regular file where a directory is expected, so a path through it cannot be created.
  dir.Write(kSettingsFileName, "not a directory");
  const std::vector<std::string> places = {dir.File(kSettingsFileName) + "/",
                                           dir.dir() + "missing/",
#ifndef _WIN32
                                           "/proc/"
#endif
  };
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    test::FakeView view;
    auto presenter = Open(view, place);
    presenter->OnSaveParams();
    EXPECT_EQ(view.messageBoxes, std::vector<std::string>{"Save failed"});
    EXPECT_EQ(view.statusHistory, std::vector<std::string>{"Operation status:"});
  }
}

// What one dialog saves, the next one shows and reads back.
TEST_F(DialogSettingsTest, ASavedFormComesBackInTheNextDialog) {
  // Edge cases that must survive a round trip: a 21-character name, leading and trailing spaces,
  // an empty name, a byte above 0x7F, zero and all-ones masks, and ports 1 and 65535.
  const ModuleParams forms[] = {
      {.name = "123456789012345678901",
       .mode = 1,
       .ip = 0x0A000001,
       .mask = 0xFF000000,
       .gateway = 0x0A0000FE,
       .port = 502,
       .targetIp = 0x0A000002,
       .targetPort = 8080},
      {.name = "  spaced name ",
       .mode = 3,
       .ip = 0,
       .mask = 0,
       .gateway = 0,
       .port = 65535,
       .targetIp = 0x7F000001,
       .targetPort = 1},
      {.name = "",
       .mode = 2,
       .ip = 0x01020304,
       .mask = 0xFFFFFFFF,
       .gateway = 0x01010101,
       .port = 1,
       .targetIp = 0x02020202,
       .targetPort = 2},
      {.name = "Caf\xE9",
       .mode = 0,
       .ip = 1,
       .mask = 2,
       .gateway = 3,
       .port = 4,
       .targetIp = 5,
       .targetPort = 6},
  };
  for (const ModuleParams& form : forms) {
    SCOPED_TRACE(form.name);
    test::FakeView view;
    auto presenter = Open(view, dir.dir());
    presenter->WriteParameterForm(form);
    presenter->OnSaveParams();
    ASSERT_EQ(view.status(), "Operation status:Save successful");
    test::FakeView next;
    // A new presenter on a fresh view loads the same directory, as the next dialog would.
    auto again = Open(next, dir.dir());
    EXPECT_EQ(again->ReadParameterForm(), form);
  }
}

// The settings keep the list's index: no selection is saved as -1, which loads as the first mode.
TEST_F(DialogSettingsTest, NoWorkModeIsSavedAsMinusOne) {
  test::FakeView view;
  auto presenter = Open(view, dir.dir());
  // -1 stands for no selection in the work-mode list.
  view.mode = -1;
  presenter->OnSaveParams();
  EXPECT_NE(dir.Read(kSettingsFileName).find("work_type=-1\n"), std::string::npos);
  test::FakeView next;
  Open(next, dir.dir());
  // On load, -1 selects the first mode, index 0.
  EXPECT_EQ(next.mode, 0);
}

}  // namespace
}  // namespace nw
