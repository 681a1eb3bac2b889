// A child process whose stdout the runner reads, with its resource usage when it ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw::bench {

struct ChildUsage {
  int exitStatus = -1;  // exit code, or -1 when it did not exit normally
  double cpuSeconds = 0;
  long maxRssKb = 0;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (found on PATH) with stdout on a pipe; stderr stays the runner's. Extra
  // environment entries are "NAME=value". False with `error` when it cannot start.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             std::string& error);
  // The next whole line of output, or nothing at end of output or after timeoutMs.
  std::optional<std::string> ReadLine(int timeoutMs);
  // Everything until the output ends (or timeoutMs); firstLineEndNs is the monotonic time the
  // end of the first line arrived, 0 if none did. A document printed as one line in pieces is
  // whole at that moment.
  std::string ReadRest(int timeoutMs, std::int64_t& firstLineEndNs);
  // Waits for the end (killing it after timeoutMs) and reports its usage.
  ChildUsage Wait(int timeoutMs);
  void Kill();

 private:
  // Reads what is available into buffer_; false at end of output or timeout.
  bool Fill(std::int64_t deadlineNs);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::int64_t firstLineEndNs_ = 0;
};

}  // namespace nw::bench
