/*
 * Runs a program with its stdout on a pipe, reads that output by line or all at once against
 * deadlines, then reaps the program and reports its resource usage. Start must succeed before any
 * read. Fill is the only reader of the pipe: it appends to buffer_, which ReadLine and ReadRest
 * share, and records when the first newline arrived. Wait reaps the child and clears pid_, and the
 * destructor kills and reaps a child that is still running before it closes the pipe.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bench_support.h"

namespace nw::bench {

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // SIGKILL and then a bounded wait, so the child is reaped rather than left behind.
    Kill();
    Wait(1000);
  }
  if (out_ >= 0) ::close(out_);
}

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, std::string& error) {
  int pipeFds[2];
  // With close-on-exec the read end does not survive into the program; dup2 makes a copy on stdout
  // that has no close-on-exec flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  std::vector<char*> args;
  // These pointers refer into the caller's strings; execvp needs the array to end with null.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    // putenv keeps the pointer itself, which holds because exec follows at once in this process.
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    ::execvp(args[0], args.data());
    std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  return true;
}

bool ChildProcess::Fill(std::int64_t deadlineNs) {
  if (out_ < 0) return false;
  // Milliseconds rounded down: 1.5 ms left gives 1, 0.9 ms gives 0 and counts as a timeout.
  const std::int64_t leftMs = (deadlineNs - MonotonicNs()) / 1'000'000;
  if (leftMs <= 0) return false;
  pollfd p{out_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(leftMs)) <= 0) return false;
  char chunk[65536];
  const ssize_t got = ::read(out_, chunk, sizeof chunk);
  // End of output or a read error closes the pipe and sets out_ to -1, so every later Fill returns
  // false at once.
  if (got <= 0) {
    ::close(out_);
    out_ = -1;
    return false;
  }
  // Only the first chunk that holds a newline sets the time; it is taken after the read returns.
  if (firstLineEndNs_ == 0 && std::memchr(chunk, '\n', static_cast<std::size_t>(got))) {
    firstLineEndNs_ = MonotonicNs();
  }
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

std::optional<std::string> ChildProcess::ReadLine(int timeoutMs) {
  const std::int64_t deadline = MonotonicNs() + static_cast<std::int64_t>(timeoutMs) * 1'000'000;
  for (;;) {
    // Lines already buffered are served before reading again; text after the last newline waits
    // for more, and is not returned as a line when the output ends.
    const auto end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (!Fill(deadline)) return std::nullopt;
  }
}

std::string ChildProcess::ReadRest(int timeoutMs, std::int64_t& firstLineEndNs) {
  const std::int64_t deadline = MonotonicNs() + static_cast<std::int64_t>(timeoutMs) * 1'000'000;
  while (Fill(deadline)) {
  }
  firstLineEndNs = firstLineEndNs_;
  // Hands over the whole buffer, including any unfinished last line.
  return std::move(buffer_);
}

ChildUsage ChildProcess::Wait(int timeoutMs) {
  ChildUsage usage;
  if (pid_ <= 0) return usage;
  const std::int64_t deadline = MonotonicNs() + static_cast<std::int64_t>(timeoutMs) * 1'000'000;
  int status = 0;
  rusage r{};
  for (;;) {
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &r);
    // A result below zero also ends the loop.
    if (done == pid_ || done < 0) break;
    if (MonotonicNs() > deadline) {
      Kill();
      ::wait4(pid_, &status, 0, &r);
      break;
    }
    ::usleep(2000);
  }
  pid_ = -1;
  usage.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  usage.cpuSeconds = seconds(r.ru_utime) + seconds(r.ru_stime);
  // ru_maxrss is in kilobytes on Linux.
  usage.maxRssKb = r.ru_maxrss;
  return usage;
}

void ChildProcess::Kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

}  // namespace nw::bench
