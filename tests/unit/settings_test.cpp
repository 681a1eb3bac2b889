/*
 * Checks how config.ini's [Internet] section is loaded and saved, through the file-level calls
 * (LoadSettingsFile, SaveSettingsFile), the directory-level ones (LoadSettings, SaveSettings) and
 * the text-level ones (UpdateSettingsText, ParseSettings). SettingsTest gives each test a fresh
 * temporary directory, with helpers that write raw bytes there, read them back and load a single
 * key. The tests check defaults on a first run, that saved forms load back unchanged, and that a
 * save rewrites only the first [Internet] section while every other line and its line ending
 * stays. They also check how integers and addresses are read (against strtoll and InetAddr), the
 * size limit on both sides, file modes, symbolic links and permissions, including a save by an
 * unprivileged child process. The last tests cover how the program's own folder is found.
 */
#include "host/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "operations/settings_commands.h"
#include "protocol/codepage.h"
#include "protocol/decimal.h"
#include "protocol/udp_socket.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  // The name joins a steady-clock stamp with a process-wide serial, so two tests set up in the
  // same clock tick still get different folders; create_directory returns false on an existing
  // folder, which fails the setup rather than sharing one.
  void SetUp() override {
    static std::atomic<int> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = fs::temp_directory_path() /
                         ("nw-settings-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    ASSERT_TRUE(fs::create_directory(dir)) << dir;
    // generic_string plus a trailing "/" lets path() and the tests build paths by plain
    // concatenation on every platform.
    dir_ = dir.generic_string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path() const { return dir_ + kSettingsFileName; }
  // Binary mode with operator<< on std::string writes every byte, so "\r\n" and embedded NUL bytes
  // reach the file as given.
  void WriteFile(const std::string& bytes) const {
    std::ofstream(path(), std::ios::binary) << bytes;
  }
  std::string ReadFile() const {
    std::ifstream in(path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A file with only this one key, so every other field of the result must come from the defaults.
  ModuleParams LoadValue(const std::string& key, const std::string& value) const {
    WriteFile("[Internet]\n" + key + "=" + value + "\n");
    return LoadSettingsFile(path());
  }

  std::string dir_;
};

// What a missing or unreadable file loads as, and what DefaultSettings returns; kDefaultFile below
// is the same form as text, e.g. ip 0xC0A80101 is module_ip=192.168.1.1.
const ModuleParams kDefaults{.name = "NET MODULE",
                             .mode = 0,
                             .ip = 0xC0A80101,
                             .mask = 0xFFFFFF00,
                             .gateway = 0xC0A80102,
                             .port = 1124,
                             .targetIp = 0xC0A80103,
                             .targetPort = 1124};

// The exact bytes of a first save: the eight keys in this order and spelling, each line ending in
// "\n".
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

// With no file in dir_, load gives the defaults, and the save then writes kDefaultFile byte for
// byte.
TEST_F(SettingsTest, FirstRunGivesDefaultsAndSaveWritesTheEightKeysInOrder) {
  EXPECT_EQ(LoadSettings(dir_), kDefaults);
  EXPECT_EQ(DefaultSettings(), kDefaults);
  EXPECT_EQ(SaveSettings(dir_, kDefaults), Outcome{OutcomeCode::kCompleted});
  EXPECT_EQ(ReadFile(), kDefaultFile);
}

// No directory at all (nullopt): load still gives the defaults, but the save ends kSaveFailed
// instead of writing anywhere.
TEST_F(SettingsTest, WithoutADirectoryLoadGivesDefaultsAndSaveFails) {
  EXPECT_EQ(LoadSettings(std::nullopt), kDefaults);
  ModuleParams form = kDefaults;
  form.name = "changed";
  EXPECT_EQ(SaveSettings(std::nullopt, form), Outcome{OutcomeCode::kSaveFailed});
}

// Each spelling gets its own file; all four must load the same name, so neither the section nor
// the key is matched by case.
TEST_F(SettingsTest, NameKeyAndSectionMatchInAnyCase) {
  const char* spellings[][2] = {{"Internet", "module_Name"},
                                {"Internet", "MODULE_NAME"},
                                {"internet", "Module_Name"},
                                {"INTERNET", "module_name"}};
  for (const auto& [section, key] : spellings) {
    SCOPED_TRACE(std::string(section) + "/" + key);
    WriteFile(std::string("[") + section + "]\n" + key + "=Pump 7\n");
    EXPECT_EQ(LoadSettingsFile(path()).name, "Pump 7");
  }
}

// The GBK text is 22 bytes, two per character; cutting at 20 keeps ten whole characters, so the
// name fits the 21-byte limit without splitting a character.
TEST_F(SettingsTest, SavedFormLoadsBackTheSame) {
  const std::string chinese =
      Utf8ToModuleBytes("串口服务器模块一二三四", CodePage::kGbk).value_or("");
  ASSERT_EQ(chinese.size(), 22u);  // eleven characters: one too many
  const std::string tenChinese = chinese.substr(0, 20);
  // Edge values that must survive the round trip: a 21-byte ASCII name (the longest kept), port 0
  // and 65535, addresses 0 and 0xFFFFFFFF, spaces at both ends, an empty name, and quotes and INI
  // characters (=, ;, #, [ ]) inside the name.
  const ModuleParams forms[] = {
      {.name = "123456789012345678901",
       .mode = 1,
       .ip = 0x0A000001,
       .mask = 0xFF000000,
       .gateway = 0x0A0000FE,
       .port = 502,
       .targetIp = 0x0A000002,
       .targetPort = 8080},
      {.name = tenChinese,
       .mode = 3,
       .ip = 0xC0A80A0A,
       .mask = 0xFFFFFFFC,
       .gateway = 0,
       .port = 0,
       .targetIp = 0xFFFFFFFF,
       .targetPort = 65535},
      {.name = "  spaced name ",
       .mode = 7,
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
      {.name = "\"in quotes\"",
       .mode = 0,
       .ip = 1,
       .mask = 2,
       .gateway = 3,
       .port = 4,
       .targetIp = 5,
       .targetPort = 6},
      {.name = "\t=; \"#[x]",
       .mode = 1,
       .ip = 1,
       .mask = 2,
       .gateway = 3,
       .port = 4,
       .targetIp = 5,
       .targetPort = 6},
  };
  for (const ModuleParams& form : forms) {
    SCOPED_TRACE(form.name);
    ASSERT_EQ(SaveSettings(dir_, form), Outcome{OutcomeCode::kCompleted});
    EXPECT_EQ(LoadSettings(dir_), form);
  }
}

// A mode of -1 is written as the text -1, but loading reads negatives as 0 (see ReferenceInteger),
// so the form does not load back as it was saved.
TEST_F(SettingsTest, NoWorkModeSavesMinusOneAndLoadsAsZero) {
  ModuleParams form = kDefaults;
  form.mode = -1;
  ASSERT_TRUE(SaveSettingsFile(path(), form));
  EXPECT_NE(ReadFile().find("work_type=-1\n"), std::string::npos);
  EXPECT_EQ(LoadSettingsFile(path()).mode, 0);
}

TEST_F(SettingsTest, BlankAddressesSaveAsZeros) {
  ModuleParams form = kDefaults;
  form.ip = form.mask = form.gateway = form.targetIp = 0;
  ASSERT_TRUE(SaveSettingsFile(path(), form));
  const std::string text = ReadFile();
  for (const char* key : {"module_ip", "mask", "getway", "dest_ip"}) {
    EXPECT_NE(text.find(std::string(key) + "=0.0.0.0\n"), std::string::npos) << key;
  }
}

// The hand-written file mixes a comment before any section, another section, a different spelling
// of the key, an unknown key, a line without "=", a line with an empty key and an unclosed header.
TEST_F(SettingsTest, OtherSectionsKeysAndCommentsSurviveASave) {
  WriteFile(
      "; written by hand\n"
      "\n"
      "[Other]\n"
      "colour=blue\n"
      "; about the form\n"
      "[INTERNET]\n"
      "MODULE_NAME=old name\n"
      "extra=kept\n"
      "just a line\n"
      "=orphan value\n"
      "[unclosed\n"
      "module_port=9\n"
      "; closing remark\n");
  ModuleParams form = kDefaults;
  form.name = "new name";
  ASSERT_TRUE(SaveSettingsFile(path(), form));
  const std::string text = ReadFile();
  // MODULE_NAME keeps its spelling with the new value; module_port=9 after "[unclosed" is
  // rewritten to 1124, so that broken header does not end the [INTERNET] section.
  for (const char* line :
       {"; written by hand\n", "[Other]\ncolour=blue\n", "; about the form\n", "extra=kept\n",
        "just a line\n", "; closing remark\n", "MODULE_NAME=new name\n", "module_port=1124\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " missing from\n" << text;
  }
  EXPECT_EQ(text.find("old name"), std::string::npos) << text;
  EXPECT_EQ(LoadSettingsFile(path()), form);
}

// The file uses "\r\n", so the appended section must use it too; the loop checks that every line
// feed in the result has a carriage return before it.
TEST_F(SettingsTest, AFileInWindowsLineEndsStaysSo) {
  WriteFile("[Other]\r\na=1\r\n");
  ASSERT_TRUE(SaveSettingsFile(path(), kDefaults));
  const std::string text = ReadFile();
  EXPECT_NE(text.find("[Other]\r\na=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("module_name=NET MODULE\r\n"), std::string::npos);
  for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
    ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
  }
}

// With no section at all, the whole default section is appended after the comments, which stay
// unchanged.
TEST_F(SettingsTest, AFileOfCommentsOnlyKeepsThemAll) {
  const std::string comments = "; one\n\n# two\n\n; three\n";
  const auto text = UpdateSettingsText(comments, kDefaults);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, comments + kDefaultFile);
}

// The form the text-level tests save; SavedLines renders its eight lines.
const ModuleParams kSavedForm{.name = "saved",
                              .mode = 2,
                              .ip = 0x0A000001,
                              .mask = 0xFFFF0000,
                              .gateway = 0x0A0000FE,
                              .port = 502,
                              .targetIp = 0x0A000002,
                              .targetPort = 8080};

// kSavedForm's eight lines in write order, without those named in `skip`.
std::string SavedLines(const std::string& newline = "\n", std::vector<std::string> skip = {}) {
  const std::pair<std::string, std::string> entries[] = {
      {"module_name", "saved"}, {"work_type", "2"},       {"module_ip", "10.0.0.1"},
      {"mask", "255.255.0.0"},  {"getway", "10.0.0.254"}, {"module_port", "502"},
      {"dest_ip", "10.0.0.2"},  {"dest_port", "8080"}};
  std::string out;
  for (const auto& [key, value] : entries) {
    if (std::find(skip.begin(), skip.end(), key) == skip.end()) out += key + "=" + value + newline;
  }
  return out;
}

// The save writes into the first [Internet] section only, as the platform's profile writer does,
// and every other line stays byte for byte: later [Internet] sections, repeated sections of other
// names, spacing and quotes of keys it does not own.
TEST(SettingsTextTest, ASaveChangesOnlyTheFirstInternetSection) {
  // In the second case the existing "MODULE_PORT = 7" is rewritten in place, with its spelling but
  // without the spaces, and the seven missing keys follow it ahead of "; keep me". In the last
  // case the empty first section gets all eight lines although the next section already holds
  // them.
  const struct {
    const char* what;
    std::string existing;
    std::string expected;
  } cases[] = {
      {"a second [Internet] after another section",
       "[Internet]\nmodule_name=old\n[Other]\na=1\n[Internet]\nmodule_name=second\nmodule_port="
       "33\n",
       "[Internet]\n" + SavedLines() +
           "[Other]\na=1\n[Internet]\nmodule_name=second\nmodule_port=33\n"},
      {"a second section in other capitals right after the first",
       "[internet]\nMODULE_PORT = 7\n; keep me\n[INTERNET]\ndest_port=9\n",
       "[internet]\nMODULE_PORT=502\n" + SavedLines("\n", {"module_port"}) +
           "; keep me\n[INTERNET]\ndest_port=9\n"},
      {"repeated sections of another name and lines the save does not own",
       "[Other]\ncolour = \"blue\"\n[Other]\ncolour=red\n  indented = yes\n[Internet]",
       "[Other]\ncolour = \"blue\"\n[Other]\ncolour=red\n  indented = yes\n[Internet]\n" +
           SavedLines()},
      {"Windows line ends", "[Internet]\r\nmodule_name=a\r\n\r\n[Internet]\r\nmodule_name=b\r\n",
       "[Internet]\r\n" + SavedLines("\r\n") + "\r\n[Internet]\r\nmodule_name=b\r\n"},
      {"an empty first section before a full one",
       "[Internet]\n[Internet]\n" + SavedLines() + "x=1\n",
       "[Internet]\n" + SavedLines() + "[Internet]\n" + SavedLines() + "x=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // UpdateSettingsText works on text alone, so these cases touch no file; an empty optional from
    // it would stop the case here.
    const auto text = UpdateSettingsText(c.existing, kSavedForm);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.expected);
    // Each result must also parse back to the saved form, so nothing the save left behind shadows
    // its own keys.
    EXPECT_EQ(ParseSettings(*text), kSavedForm);
  }
}

// What the save leaves in a later [Internet] section is not read back, as the platform's profile
// reader does not read it.
TEST(SettingsTextTest, OnlyTheFirstInternetSectionIsRead) {
  // Only name differs from the defaults: the second [Internet] section's module_name and
  // module_port must not reach the result.
  ModuleParams firstOnly = kDefaults;
  firstOnly.name = "One";
  const struct {
    const char* what;
    std::string contents;
    ModuleParams expected;
  } cases[] = {
      {"keys in both sections",
       "[Internet]\nmodule_name=One\n[Other]\nx=1\n[Internet]\nmodule_name=Two\n", firstOnly},
      {"a key only in the second section",
       "[Internet]\nmodule_name=One\n[internet]\nmodule_port=33\n", firstOnly},
      {"an empty first section", "[INTERNET]\n[Internet]\nmodule_name=Two\nmodule_port=33\n",
       kDefaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseSettings(c.contents), c.expected);
  }
}

// Saving over unusual files: the form reads back as saved and the odd part is still there.
TEST(SettingsTextTest, SavingOverOddFilesKeepsTheFormAndTheirText) {
  using namespace std::string_literals;
  const ModuleParams form{.name = "saved",
                          .mode = 2,
                          .ip = 0x0A000001,
                          .mask = 0xFFFF0000,
                          .gateway = 0x0A0000FE,
                          .port = 502,
                          .targetIp = 0x0A000002,
                          .targetPort = 8080};
  // kept is a piece of the old file that must still appear after the save; each case must also
  // parse back to form.
  const struct {
    const char* what;
    std::string existing;
    std::string kept;
  } cases[] = {
      {"byte-order mark before the section", "\xEF\xBB\xBF[Internet]\nmodule_port=1\nx=2\n",
       "\xEF\xBB\xBF[Internet]\n"},
      // Found by fuzzing: a second mark once reached the parser, which dropped the section.
      {"two byte-order marks before a broken header",
       "\xEF\xBB\xBF\xEF\xBB\xBF[InternetName=\xB4\xAE\r\xBF\0\0\0\0\0\xA3\n"
       "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
       "dest\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
       "99\r\n"s,
       "\xEF\xBB\xBF\xEF\xBB\xBF"},
      {"old Mac line breaks", "; c\r[Internet]\rmodule_port=9\r", "; c"},
      {"comment that looks like a stray line", "[Internet]\n;\x01stray\x01module_port=1\nx=2\n",
       ";\x01stray\x01module_port=1\n"},
      {"indented comment of that kind",
       "[Internet]\n  ;\x01stray\x01"
       "dest_port=1\nx=2\n",
       "  ;\x01stray\x01"
       "dest_port=1\n"},
      {"stray line before the first section", "hello\n[Internet]\nx=1\n", "hello\n"},
      {"NUL inside a value", "[Internet]\nx=1\0\ny=2\n"s, "[Internet]\nx=1\0\ny=2\n"s},
      {"repeated keys", "[Internet]\nmodule_port=1\nMODULE_PORT=2\n", "module_port=502\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is saved as text; the results are compared below with ParseSettings and a search
    // for the kept piece.
    const auto text = UpdateSettingsText(c.existing, form);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(ParseSettings(*text), form) << *text;
    EXPECT_NE(text->find(c.kept), std::string::npos) << *text;
  }
}

#ifndef _WIN32
// The file starts at mode 0640; after the save it must keep that mode and be the only entry in
// dir_, so no other file is left beside it.
TEST_F(SettingsTest, SaveKeepsTheFileModeAndLeavesNoTemporaryFile) {
  WriteFile("[Other]\na=1\n");
  ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
  ASSERT_TRUE(SaveSettingsFile(path(), kDefaults));
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{kSettingsFileName});
}
#endif

#ifndef _WIN32
// path() is a link to real/settings.ini: after the save it must still be a link, and the target
// must hold both the saved form and its old a=1 line.
TEST_F(SettingsTest, SaveThroughASymbolicLinkUpdatesItsTarget) {
  fs::create_directory(dir_ + "real");
  const std::string target = dir_ + "real/settings.ini";
  std::ofstream(target) << "[Other]\na=1\n";
  fs::create_symlink(target, path());
  ASSERT_TRUE(SaveSettingsFile(path(), kDefaults));
  EXPECT_TRUE(fs::is_symlink(path()));
  EXPECT_EQ(LoadSettingsFile(target), kDefaults);
  EXPECT_NE(ReadFile().find("a=1"), std::string::npos);
}
#endif

#ifndef _WIN32
// A file's and its folder's permission, and whether a save by a user who owns neither goes
// through. The folder's bits bind only a user without privilege, so when the test runs as root
// each case runs again in a child process that has become an unprivileged user; a file without
// any write permission bit is refused to root as well.
struct PermissionCase {
  // Shown as the case's name in test output through PrintTo.
  const char* what;
  // Mode set on dir_ before the save.
  mode_t folderMode;
  // Mode set on config.ini before the save.
  mode_t fileMode;
  // Whether a save by a user who owns neither the file nor the folder must succeed.
  bool saves;
};

// A folder's mode only restricts an unprivileged user, so cases with a 0555 folder matter mostly
// for the child in AnUnprivilegedUserSaves.
const PermissionCase kPermissionCases[] = {
    {"read-only file in a writable folder", 0777, 0444, false},
    {"file no one may write, readable by its group only", 0777, 0040, false},
    {"read-only file in a read-only folder", 0555, 0444, false},
    {"writable file in a read-only folder: written in place", 0555, 0666, true},
    {"another user's writable file in a writable folder: keeps its owner", 0777, 0666, true},
};

// Lets gtest print a case by its description rather than as raw bytes.
void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.what; }

class SettingsPermissionTest : public SettingsTest,
                               public ::testing::WithParamInterface<PermissionCase> {
 protected:
  // The file is written before either chmod, because a read-only file or folder would block
  // writing it; before_ records the owner that ExpectOutcome compares against.
  void SetUp() override {
    SettingsTest::SetUp();
    WriteFile("; by hand\n[Internet]\nmodule_name=kept\n");
    original_ = ReadFile();
    ASSERT_EQ(::chmod(path().c_str(), GetParam().fileMode), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), GetParam().folderMode), 0);
    ASSERT_EQ(::stat(path().c_str(), &before_), 0);
  }
  // Restores modes the owner can use, so remove_all in SettingsTest::TearDown can delete entries
  // of a 0555 folder and read the file.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    ::chmod(path().c_str(), 0600);
    SettingsTest::TearDown();
  }

  // The file after the save: the form when it saved, else untouched; same owner and mode, and
  // no temporary file left behind.
  void ExpectOutcome(bool saved) {
    // Whether the save went through must match the case.
    EXPECT_EQ(saved, GetParam().saves);
    ::chmod(path().c_str(), 0600);  // let a user without privilege read it back
    // A save that went through loads as kSavedForm; a refused one leaves the original bytes
    // exactly.
    if (GetParam().saves) {
      EXPECT_EQ(LoadSettingsFile(path()), kSavedForm);
    } else {
      EXPECT_EQ(ReadFile(), original_);
    }
    struct stat after {};
    ASSERT_EQ(::stat(path().c_str(), &after), 0);
    // Same owner as before, as the "keeps its owner" case requires.
    EXPECT_EQ(after.st_uid, before_.st_uid);
    // The file must be the only entry, whether the save went through or not.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{kSettingsFileName});
  }

  std::string original_;
  struct stat before_ {};
};

// The save as this process; the file's mode bits must be unchanged whether or not it saved.
TEST_P(SettingsPermissionTest, ThisProcessSaves) {
  const Outcome outcome = SaveSettings(dir_, kSavedForm);
  const bool saved = outcome.code == OutcomeCode::kCompleted;
  // Any failure must be reported as kSaveFailed, not as another code.
  if (!saved) {
    EXPECT_EQ(outcome.code, OutcomeCode::kSaveFailed);
  }
  struct stat after {};
  ASSERT_EQ(::stat(path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, GetParam().fileMode);
  ExpectOutcome(saved);
}

// An exit code apart from the save's 0 and 1, so the parent can tell a child that could not drop
// privilege (skipped) from a save that failed.
constexpr int kCannotDropPrivilege = 77;
// User and group id 65534, taken on in the child below.
constexpr uid_t kNobody = 65534;

// When not root, ThisProcessSaves already covers an unprivileged save, so this test only runs as
// root.
TEST_P(SettingsPermissionTest, AnUnprivilegedUserSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "ThisProcessSaves already runs without privilege";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // setgroups and setgid need privilege, so they must come before setuid; after setuid the
    // supplementary groups could no longer be dropped. _exit leaves the forked child without
    // running the test program's exit handlers.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(kCannotDropPrivilege);
    }
    ::_exit(SaveSettingsFile(path(), kSavedForm) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WIFEXITED is checked first, since WEXITSTATUS means nothing for a child that was killed.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotDropPrivilege) GTEST_SKIP() << "cannot become user 65534";
  struct stat after {};
  ASSERT_EQ(::stat(path().c_str(), &after), 0);
  // The save as the unprivileged user must also leave the mode bits unchanged.
  EXPECT_EQ(after.st_mode & 07777, GetParam().fileMode);
  ExpectOutcome(WEXITSTATUS(status) == 0);
}

// Generated names from the index, since the case descriptions hold spaces and other characters
// gtest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsPermissionTest, ::testing::ValuesIn(kPermissionCases),
                         [](const ::testing::TestParamInfo<PermissionCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });
#endif

// Places no one can write to, root included.
TEST_F(SettingsTest, UnwritablePlacesFailTheSave) {
  // path() is made a regular file, so path()+"/" is a folder under a file; the other places are a
  // folder that does not exist and /proc/.
  WriteFile("not a directory");
  const std::vector<std::string> places = {path() + "/", dir_ + "missing/",
#ifndef _WIN32
                                           "/proc/"
#endif
  };
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    // Both the file-level and the directory-level save must fail in each place.
    EXPECT_FALSE(SaveSettingsFile(place + kSettingsFileName, kDefaults));
    EXPECT_EQ(SaveSettings(place, kDefaults), Outcome{OutcomeCode::kSaveFailed});
  }
}

// What glibc's strtol makes of the text, as the profile reader's rule: negative 0, capped.
std::uint32_t ReferenceInteger(const std::string& text) {
  // Worked values: "12abc" gives 12, "  42" gives 42 (leading spaces skipped), "0x10" gives 0
  // (base 10 stops at x), "-5" and "- 3" give 0, and "99999999999" is capped to 4294967295.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return v < 0 ? 0 : static_cast<std::uint32_t>(std::min<long long>(v, UINT32_MAX));
}

TEST_F(SettingsTest, IntegersReadLikeTheProfileReader) {
  const std::string texts[] = {"abc",  "-5",  "12abc", "  42",       "+7",         "",
                               "0x10", "007", "-0",    "4294967295", "4294967296", "99999999999",
                               "1 2",  "\t9", "- 3",   "65535",      "3.9",        "-99999999999"};
  for (const std::string& text : texts) {
    SCOPED_TRACE("'" + text + "'");
    // Both readers must agree with the reference on every text.
    EXPECT_EQ(ReadProfileUnsigned(text), ReferenceInteger(text));
    EXPECT_EQ(ReadUnsignedDecimal(text, DecimalRule::kProfile), ReferenceInteger(text));
    // A port past 65535 is no port: the key's default, never the number cut to 16 bits.
    const std::uint32_t port = ReferenceInteger(text) <= 65535 ? ReferenceInteger(text) : 1124;
    EXPECT_EQ(LoadValue("dest_port", text).targetPort, port);
    EXPECT_EQ(LoadValue("module_port", text).port, port);
  }
  // work_type follows the same reading, but a value past INT_MAX is capped there: "-5" gives 0 and
  // "99999999999" gives INT_MAX.
  EXPECT_EQ(LoadValue("work_type", "abc").mode, 0);
  EXPECT_EQ(LoadValue("work_type", "-5").mode, 0);
  EXPECT_EQ(LoadValue("work_type", "7").mode, 7);
  EXPECT_EQ(LoadValue("work_type", "99999999999").mode, INT_MAX);
}

// Each text is compared with InetAddr on its first 15 characters, covering forms inet_addr accepts
// (short, octal, hex) and forms it rejects.
TEST_F(SettingsTest, AddressesReadByInetAddrRules) {
  const std::string texts[] = {"1.2",
                               "300.1.1.1",
                               "0x7f.1",
                               "010.0.0.1",
                               "1",
                               "1.2.3",
                               "",
                               "abc",
                               "1.2.3.4.5",
                               "255.255.255.255",
                               "192.168.100.2001",
                               "0.0.0.0",
                               "10.0.0.1 x",
                               "-1.2.3.4",
                               "0xffffffff",
                               "1..2"};
  for (const std::string& text : texts) {
    SCOPED_TRACE("'" + text + "'");
    // The profile reader hands inet_addr at most 15 characters.
    const std::uint32_t expected = InetAddr(text.substr(0, 15));
    EXPECT_EQ(ReadProfileAddress(text), expected);
    EXPECT_EQ(LoadValue("module_ip", text).ip, expected);
  }
  EXPECT_EQ(LoadValue("module_ip", "1.2").ip, 0x01000002u);
  EXPECT_EQ(LoadValue("mask", "300.1.1.1").mask, 0xFFFFFFFFu);
  EXPECT_EQ(LoadValue("getway", "192.168.100.2001").gateway, 0xC0A864C8u);
}

TEST_F(SettingsTest, LongNamesAreCutAtTwentyOneBytes) {
  // A 24-character name keeps its first 21 bytes.
  EXPECT_EQ(LoadValue("module_name", "123456789012345678901234").name, "123456789012345678901");
}

TEST_F(SettingsTest, TheFirstOfARepeatedKeyCounts) {
  // module_port is given twice and dest_port only in a second [internet] section.
  WriteFile("[Internet]\nmodule_port=1\nmodule_port=2\n[internet]\ndest_port=3\n");
  const ModuleParams form = LoadSettingsFile(path());
  EXPECT_EQ(form.port, 1u);
  // Only the first [Internet] section is read, as the platform's profile reader reads it.
  EXPECT_EQ(form.targetPort, kDefaults.targetPort);
}

// Each case must load defaults for what cannot be read while still taking the keys that can be
// read.
TEST_F(SettingsTest, DamagedFilesGiveDefaultsForWhatCannotBeRead) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string contents;
    ModuleParams expected;
  };
  // NUL bytes: module_ip is read up to the NUL, and the mask line after it is still read. A key
  // without "=" is skipped, and "[Other" without its bracket does not end the section, so mask
  // still counts.
  ModuleParams withMask = kDefaults;
  withMask.mask = 0xFF000000;
  ModuleParams withIpAndMask = kDefaults;
  withIpAndMask.ip = 0x0A000001;
  withIpAndMask.mask = 0xFF000000;
  const Case cases[] = {
      {"NUL bytes", "[Internet]\nmodule_ip=10.0.0.1\0junk\nmask=255.0.0.0"s, withIpAndMask},
      {"a key without a value", "[Internet]\nmask=255.0.0.0\nmodule_ip\n", withMask},
      {"an unclosed section header", "[Internet]\n[Other\nmask=255.0.0.0\n", withMask},
      {"binary",
       "\x7f"
       "ELF\x02\x01\x01\0\0\0\xff\xfe[]=\n=\n[\n"s,
       kDefaults},
      {"only a BOM", "\xEF\xBB\xBF"s, kDefaults},
      {"over the size limit", "[Internet]\nmodule_ip=10.0.0.1\n" + std::string(2 << 20, ';'),
       kDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.contents);
    EXPECT_EQ(LoadSettingsFile(path()), c.expected);
  }
}

TEST_F(SettingsTest, AnOversizedFileIsLeftAlone) {
  // kMaxSettingsFileBytes of 'x' alone exceed the limit, so the save must refuse and leave the
  // file's bytes as they were.
  const std::string big = "[Other]\n" + std::string(kMaxSettingsFileBytes, 'x') + "=1\n";
  WriteFile(big);
  EXPECT_FALSE(SaveSettingsFile(path(), kDefaults));
  EXPECT_EQ(ReadFile(), big);
}

// A save never writes a file the next start would refuse: near the reader's size limit the
// file either reads back as saved, or stays as it was with "Save failed".
TEST_F(SettingsTest, ASaveStaysWithinTheSizeTheReaderReads) {
  // The size of the section alone, as a save into an empty file writes it.
  const std::size_t section = UpdateSettingsText("", kSavedForm)->size();
  // A comment line that makes the saved file `total` bytes long.
  const auto padding = [&](std::size_t total) {
    // "; " (2 bytes) + x's + "\n" (1 byte) is total - section, so after the section is appended
    // the file is exactly total bytes.
    return "; " + std::string(total - section - 3, 'x') + "\n";
  };
  // "saved and longer" is 11 bytes longer than "saved", so the last case grows a file already at
  // the limit past it.
  ModuleParams longerName = kSavedForm;
  longerName.name = "saved and longer";
  const struct {
    const char* what;
    std::string existing;
    ModuleParams form;
    bool saves;
  } cases[] = {
      {"one byte under the limit", padding(kMaxSettingsFileBytes - 1), kSavedForm, true},
      {"exactly at the limit", padding(kMaxSettingsFileBytes), kSavedForm, true},
      {"one byte over the limit", padding(kMaxSettingsFileBytes + 1), kSavedForm, false},
      {"a longer name grows a full file past the limit",
       *UpdateSettingsText(padding(kMaxSettingsFileBytes), kSavedForm), longerName, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(c.existing);
    const Outcome outcome = SaveSettings(dir_, c.form);
    if (c.saves) {
      EXPECT_EQ(outcome.code, OutcomeCode::kCompleted);
      // A save that went through must leave a file the reader accepts, and it must load as the
      // form.
      EXPECT_LE(ReadFile().size(), kMaxSettingsFileBytes);
      EXPECT_EQ(LoadSettingsFile(path()), c.form);
    } else {
      EXPECT_EQ(outcome.code, OutcomeCode::kSaveFailed);
      // Compared with EXPECT_TRUE so that a failure does not print two files of about the size
      // limit.
      EXPECT_TRUE(ReadFile() == c.existing) << "the file changed";
    }
  }
}

#ifndef _WIN32
TEST_F(SettingsTest, ThingsThatAreNotFilesGiveDefaultsWithoutBlocking) {
  // A FIFO at the path: load must give defaults and the save must fail without waiting on it;
  // after that the same is checked with a directory at the path.
  ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);  // an open for reading would wait for a writer
  EXPECT_EQ(LoadSettingsFile(path()), kDefaults);
  EXPECT_FALSE(SaveSettingsFile(path(), kDefaults));
  fs::remove(path());
  fs::create_directory(path());
  EXPECT_EQ(LoadSettingsFile(path()), kDefaults);
  EXPECT_FALSE(SaveSettingsFile(path(), kDefaults));
}
#endif

TEST(ModuleDirectoryTest, DirectoryIsThePathUpToTheLastSeparator) {
  // longest plus "config.ini" is exactly kMaxSettingsPath: the case with longest.substr(1) + "/"
  // is a folder of length longest and is accepted, while longest + "/" is one byte more and gives
  // nullopt.
  const std::string longest(kMaxSettingsPath - 10, 'd');  // room left for "config.ini"
  const struct {
    std::string exe;
    std::optional<std::string> dir;
  } cases[] = {
      {"/usr/bin/nodewright", "/usr/bin/"},
      {"C:\\Tools\\nodewright.exe", "C:\\Tools\\"},
      {"/nodewright", "/"},
      {"nodewright", std::nullopt},
      {"", std::nullopt},
      {longest.substr(1) + "/x", longest.substr(1) + "/"},
      {longest + "/x", std::nullopt},
  };
  // The folder is everything up to the last '/' or '\\'; a path without a separator, or an empty
  // one, gives nullopt.
  for (const auto& c : cases) {
    EXPECT_EQ(DirectoryOfExecutable(c.exe), c.dir) << c.exe;
  }
}

#ifndef _WIN32
TEST(ModuleDirectoryTest, IsTheDirectoryOfThisProgram) {
  // The folder must end in '/' so that a file name can be appended directly.
  const auto dir = GetModuleDirectory();
  ASSERT_TRUE(dir.has_value());
  ASSERT_EQ(dir->back(), '/');
  struct stat self {};
  ASSERT_EQ(::stat("/proc/self/exe", &self), 0);
  bool found = false;
  // The program is found by device and inode rather than by name, so links or different spellings
  // of the path do not matter.
  for (const auto& entry : fs::directory_iterator(*dir)) {
    struct stat st {};
    found |= ::stat(entry.path().c_str(), &st) == 0 && st.st_ino == self.st_ino &&
             st.st_dev == self.st_dev;
  }
  EXPECT_TRUE(found) << *dir << " does not hold this program";
}
#endif

}  // namespace
}  // namespace nw
