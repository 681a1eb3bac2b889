// measured_run: runs one program and reports its CPU time and peak memory alone.
//
//   measured_run PROGRAM [ARGS...]
//
// The program's output passes through; when it has ended, one more line follows:
//   usage exit=... cpu_s=... maxrss_kb=...
// A process's peak resident size counts the memory of the process it was forked from, so the
// runner (which holds whole outputs) does not fork the consumers itself: this small program,
// started fresh, does.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measured_run PROGRAM [ARGS...]\n");
    return 2;
  }
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "measured_run: fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "measured_run: cannot start %s: %s\n", argv[1], std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  std::printf("usage exit=%d cpu_s=%.6f maxrss_kb=%ld\n",
              WIFEXITED(status) ? WEXITSTATUS(status) : -1, cpu, usage.ru_maxrss);
  return 0;
}
