// Where config.ini lives: beside the program while that folder is writable, else in the user's
// settings folder, which the first save creates.
#include "host/settings_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "host/settings.h"
#include "support/temp_dir.h"

namespace nw {
namespace {

EnvironmentLookup FakeEnvironment(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SettingsPlaceTest, TheUsersFolderFollowsThePlatformsVariables) {
  const struct {
    std::map<std::string, std::string> environment;
    std::optional<std::string> directory;
  } cases[] = {
#ifdef _WIN32
      {{{"APPDATA", "C:\\Users\\ana\\AppData\\Roaming"}},
       "C:\\Users\\ana\\AppData\\Roaming\\Nodewright\\"},
      {{{"APPDATA", "D:\\Profiles\\"}}, "D:\\Profiles\\Nodewright\\"},
      {{{"APPDATA", ""}}, std::nullopt},
      {{}, std::nullopt},
#else
      {{{"XDG_CONFIG_HOME", "/home/ana/.cfg"}, {"HOME", "/home/ana"}},
       "/home/ana/.cfg/nodewright/"},
      {{{"XDG_CONFIG_HOME", "/cfg/"}}, "/cfg/nodewright/"},
      {{{"HOME", "/home/ana"}}, "/home/ana/.config/nodewright/"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/root/"}}, "/root/.config/nodewright/"},
      // A relative XDG_CONFIG_HOME is to be ignored.
      {{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/ana"}}, "/home/ana/.config/nodewright/"},
      {{{"HOME", "relative"}}, std::nullopt},
      {{}, std::nullopt},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserSettingsDirectory(FakeEnvironment(c.environment)), c.directory)
        << c.directory.value_or("(none)");
  }
}

// A package's program folder (root can write there) or a folder this user cannot write in sends
// config.ini to the user's folder; a build tree or an unpacked zip keeps it beside the program.
TEST(SettingsPlaceTest, BesideTheProgramOnlyWhereThatFolderIsWritable) {
  const std::string user = "/home/ana/.config/nodewright/";
  const struct {
    std::optional<std::string> program;
    bool writable;
    std::optional<std::string> user;
    std::optional<std::string> chosen;
  } cases[] = {
      {"/home/ana/src/nodewright/build/src/ui/", true, user,
       "/home/ana/src/nodewright/build/src/ui/"},
      {"/home/ana/src/nodewright/build/src/ui/", false, user, user},
      {"/opt/nodewright-1.3.0/", false, user, user},
      {std::nullopt, true, user, user},
      {"/srv/tools/", false, std::nullopt, std::nullopt},
#ifndef _WIN32
      {"/usr/bin/", true, user, user},
      {"/usr/local/bin/", true, user, user},
      {"/bin/", true, user, user},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.value_or("(no program folder)"));
    const bool writable = c.writable;
    EXPECT_EQ(ChooseSettingsDirectory(
                  c.program, [writable](const std::string&) { return writable; }, c.user),
              c.chosen);
  }
}

TEST(SettingsPlaceTest, ThisTestProgramsFolderIsWritableSoItKeepsItsSettingsBesideIt) {
  const test::TempDir dir;
  EXPECT_TRUE(DirectoryWritable(dir.dir()));
  EXPECT_FALSE(DirectoryWritable(dir.dir() + "missing/"));
}

// The user's folder is made with its missing parents; a save goes there and reads back.
TEST(SettingsPlaceTest, TheUsersFolderIsMadeForTheFirstSave) {
  const test::TempDir home;
  const std::string folder = home.dir() + ".config/nodewright/";
  ASSERT_TRUE(MakeDirectories(folder));
  EXPECT_TRUE(MakeDirectories(folder)) << "an existing folder is fine";
  home.Write("a file", "x");
  EXPECT_FALSE(MakeDirectories(home.dir() + "a file/nodewright/")) << "under a file: refused";
  ModuleParams form = DefaultSettings();
  form.name = "saved here";
  ASSERT_TRUE(SaveSettingsFile(folder + kSettingsFileName, form));
  EXPECT_EQ(LoadSettingsFile(folder + kSettingsFileName), form);
#ifndef _WIN32
  const auto permissions = std::filesystem::status(folder).permissions();
  EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all)
      << "the settings folder is this user's alone";
#endif
}

// Any folder holds config.ini: a name no ANSI code page spells whole (Greek, Chinese and Latin
// together), and a path far past 260 characters.
TEST(SettingsPlaceTest, AnyFolderNameAndLengthWorks) {
  const test::TempDir base;
  std::string folder = base.dir() + "\xCE\xA9-\xE6\xB5\x8B\xE8\xAF\x95-\xC3\xBC/";
  while (folder.size() < 300) folder += std::string(40, 'd') + "/";
  ASSERT_TRUE(MakeDirectories(folder)) << folder;
  EXPECT_TRUE(DirectoryWritable(folder));
  ModuleParams form = DefaultSettings();
  form.name = "far away";
  form.port = 4321;
  ASSERT_TRUE(SaveSettingsFile(folder + kSettingsFileName, form));
  bool unreadable = true;
  EXPECT_EQ(LoadSettingsFile(folder + kSettingsFileName, unreadable), form);
  EXPECT_FALSE(unreadable);
  EXPECT_EQ(DirectoryOfExecutable(folder + "nodewright.exe"), folder);
}

}  // namespace
}  // namespace nw
