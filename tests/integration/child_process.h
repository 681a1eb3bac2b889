// Helper programs for the integration tests: one-shot runs with their output captured, and a
// long-running helper that announces itself on its first line.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace nw::itest {

struct RunResult {
  int exitCode = -1;  // -1 when it did not end by itself
  std::string out;
  std::string err;
  std::vector<std::string> OutLines() const;
};

// Variables to set (a value) or remove (nullptr text) in the child's environment.
using EnvChanges = std::map<std::string, const char*>;

// Runs argv[0] (looked up in PATH) to its end; kills it after `limit`.
RunResult RunProgram(const std::vector<std::string>& argv, const EnvChanges& env = {},
                     std::chrono::milliseconds limit = std::chrono::seconds(30));

// A helper that prints one line when ready ("OK ..." or "FAILED: ...") and runs until told to
// stop. The destructor stops it with SIGTERM.
class HelperProcess {
 public:
  // With `captureErr`, its stderr is kept for ReadErr(); otherwise it goes to ours.
  explicit HelperProcess(const std::vector<std::string>& argv, bool captureErr = false);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  // The first line of its output (without the newline); empty if it ended or stayed silent.
  const std::string& firstLine() const { return firstLine_; }
  // What it wrote to stderr since the last call (captured helpers only); does not wait.
  std::string ReadErr();
  void Signal(int signal) const;
  // Closes our end of its stdout, as `| head -1` does after one line.
  void CloseOut();
  // Waits for it to end by itself: the exit code, or -1 (then it is killed) after `limit`.
  int Wait(std::chrono::milliseconds limit);
  // Its stdout after the first line, up to its end (call once it has ended).
  std::string RestOfOut();
  // Sends SIGTERM and waits; the exit code, or -1 when it did not end on its own within `limit`.
  int Stop(std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  int stderrFd_ = -1;
  std::string firstLine_;
};

}  // namespace nw::itest
