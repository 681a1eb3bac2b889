/*
 * Runs helper programs for the tests as child processes whose stdout and stderr come back through
 * pipes. Spawn forks; the child, in ExecChild, puts the pipes' write ends on its stdout and
 * stderr, edits its own environment and execs. The parent closes its copies of the write ends, so
 * a read reports end of file once the child's copies close. RunProgram reads both pipes until both
 * end or the deadline passes, then reaps the child under the same deadline. HelperProcess keeps a
 * child running, reads its first line in the constructor, and ends it through Stop or Wait; both
 * set pid_ to -1, so the child is reaped at most once.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace nw::itest {
namespace {

using Clock = std::chrono::steady_clock;

// Both ends are opened with O_CLOEXEC, so neither leaks into the exec'd program except as the
// stdout or stderr that dup2 makes of it. If pipe2 fails, both ends stay -1.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
};

// Runs only in the forked child and never returns. Either execvp replaces the process, or the
// child prints why to the stderr it was just given and exits with 127. The environment is changed
// here, after the fork, so the test process keeps its own environment.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const EnvChanges& env, int out,
                            int err) {
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // A nullptr value removes the variable; any other value is set, replacing an existing one
  // because the overwrite flag is 1.
  for (const auto& [name, value] : env) {
    if (value == nullptr) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value, 1);
    }
  }
  std::vector<char*> args;
  // execvp takes non-const char pointers, hence the const_cast. The array must end with nullptr,
  // which is pushed next.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
  _exit(127);
}

// In the parent, returns the child's pid, or -1 when fork fails; the child never returns from this
// call.
pid_t Spawn(const std::vector<std::string>& argv, const EnvChanges& env, int out, int err) {
  const pid_t pid = fork();
  if (pid == 0) ExecChild(argv, env, out, err);
  return pid;
}

// A child ended by a signal has no exit code and yields -1; this includes a SIGKILL sent by Reap.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

// Waits for the child until the deadline; kills it after that. Its exit code or -1.
int Reap(pid_t pid, Clock::time_point deadline) {
  // waitpid with WNOHANG returns 0 while the child still runs, so this polls every 2 ms. Past the
  // deadline the child is killed and then reaped with a blocking wait, so no zombie is left
  // behind.
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
  return ExitCodeOf(status);
}

// Reads both pipes to their end (or the deadline).
void Drain(int out, int err, RunResult& r, Clock::time_point deadline) {
  // Reads whichever pipe poll reports as ready. A read of 0 (end of file) or an error closes that
  // pipe and sets its fd to -1, which poll then ignores. The 50 ms poll timeout lets the deadline
  // be checked even while the child is silent. Pipes still open when the deadline passes are
  // closed after the loop.
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0 && Clock::now() < deadline) {
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
}

}  // namespace

std::vector<std::string> RunResult::OutLines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The write ends are closed in the parent right after the fork; while they stayed open, the pipes
// would never report end of file and Drain would wait out the whole deadline. Drain and Reap share
// one deadline, so reading and waiting together stay within limit.
RunResult RunProgram(const std::vector<std::string>& argv, const EnvChanges& env,
                     std::chrono::milliseconds limit) {
  RunResult r;
  Pipe out;
  Pipe err;
  const auto deadline = Clock::now() + limit;
  const pid_t pid = Spawn(argv, env, out.write, err.write);
  close(out.write);
  close(err.write);
  // The pipes are still closed when fork fails, and the failure shows as the text in err with
  // exitCode left at -1.
  if (pid < 0) {
    close(out.read);
    close(err.read);
    r.err = "fork failed";
    return r;
  }
  Drain(out.read, err.read, r, deadline);
  r.exitCode = Reap(pid, deadline);
  return r;
}

// Without captureErr, the child's stderr goes straight to this process's stderr. The captured
// stderr pipe is made non-blocking, so ReadErr returns what has arrived without waiting. Stdout is
// read one byte at a time until a newline, end of file, or 10 seconds pass. This way nothing past
// the first line is taken, and RestOfOut starts right after it.
HelperProcess::HelperProcess(const std::vector<std::string>& argv, bool captureErr) {
  Pipe out;
  Pipe err;
  pid_ = Spawn(argv, {}, out.write, captureErr ? err.write : STDERR_FILENO);
  close(out.write);
  close(err.write);
  stdoutFd_ = out.read;
  if (captureErr) {
    stderrFd_ = err.read;
    fcntl(stderrFd_, F_SETFL, O_NONBLOCK);
  } else {
    close(err.read);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  pollfd p{stdoutFd_, POLLIN, 0};
  char c = 0;
  while (Clock::now() < deadline) {
    if (poll(&p, 1, 50) <= 0) continue;
    if (read(stdoutFd_, &c, 1) != 1 || c == '\n') break;
    firstLine_ += c;
  }
}

// Stop does nothing when Wait or Stop has already reaped the child.
HelperProcess::~HelperProcess() {
  Stop();
  if (stdoutFd_ >= 0) close(stdoutFd_);
  if (stderrFd_ >= 0) close(stderrFd_);
}

// Reads until read returns 0 or -1. On the non-blocking pipe, -1 means nothing more has arrived
// yet. Returns empty when stderr was not captured.
std::string HelperProcess::ReadErr() {
  std::string text;
  char buffer[4096];
  for (ssize_t n; stderrFd_ >= 0 && (n = read(stderrFd_, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

void HelperProcess::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

// After this, the child holds the only copy of its stdout's pipe, with no reader left, so its
// further writes fail just as they would after `head -1` exits.
void HelperProcess::CloseOut() {
  if (stdoutFd_ >= 0) close(stdoutFd_);
  stdoutFd_ = -1;
}

// Unlike Stop, this sends no signal first; it only waits, and kills the child with SIGKILL at the
// limit.
int HelperProcess::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const int code = Reap(pid_, Clock::now() + limit);
  pid_ = -1;
  return code;
}

// Reads until end of file, which comes once the child has closed its stdout. Returns empty after
// CloseOut.
std::string HelperProcess::RestOfOut() {
  std::string text;
  char buffer[4096];
  for (ssize_t n; stdoutFd_ >= 0 && (n = read(stdoutFd_, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Sends SIGTERM once and gives the child limit to exit. After that, Reap kills it with SIGKILL and
// returns -1. pid_ becomes -1 either way.
int HelperProcess::Stop(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int code = Reap(pid_, Clock::now() + limit);
  pid_ = -1;
  return code;
}

}  // namespace nw::itest
