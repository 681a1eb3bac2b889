// The desktop tool's command line works where no display is: over SSH, in a script, in a package
// check. The program is run with every display variable removed.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "nodewright_version.h"

namespace nw::itest {
namespace {

const EnvChanges kNoDisplay = {
    {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"QT_QPA_PLATFORM", nullptr}};

TEST(WindowProgramWithoutDisplay, AnswersItsOptionsAndExits) {
  const struct {
    const char* option;
    int exitCode;
    const char* out;  // part of stdout
    const char* err;  // part of stderr
  } cases[] = {
      {"--version", 0, "nodewright ", ""},
      {"--help", 0, "--screenshot", ""},
      {"-h", 0, "--adapter", ""},
      {"--no-such-option", 1, "", "Unknown option 'no-such-option'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const RunResult r = RunProgram({NW_UI_PATH, c.option}, kNoDisplay);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("display"), std::string::npos) << r.err;
  }
}

TEST(WindowProgramWithoutDisplay, VersionLineIsTheBuildsVersion) {
  const RunResult r = RunProgram({NW_UI_PATH, "--version"}, kNoDisplay);
  EXPECT_EQ(r.out, std::string("nodewright ") + kVersion + "\n");
}

}  // namespace
}  // namespace nw::itest
