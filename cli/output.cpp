/*
 * Every stdout write records the errno of the first failure in firstError, or EIO when errno gives
 * none. OutputComplete flushes, also counts the stream's error flag, and reports the failure once
 * on stderr.
 */
#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nw::cli {
namespace {

int firstError = 0;

void Remember(bool ok) {
  if (!ok && firstError == 0) firstError = errno != 0 ? errno : EIO;
}

}  // namespace

void PrintLine(std::string_view text) {
  // errno is cleared first, so a value left from an earlier call is not taken as this write's
  // cause.
  errno = 0;
  const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                  std::fputc('\n', stdout) != EOF;
  Remember(ok);
}

void PrintText(std::string_view text) {
  errno = 0;
  Remember(std::fwrite(text.data(), 1, text.size(), stdout) == text.size());
}

void FlushOutput() {
  errno = 0;
  Remember(std::fflush(stdout) == 0);
}

bool OutputFailed() { return firstError != 0; }

bool OutputComplete() {
  FlushOutput();
  // A failure only the stream's error flag shows, with no write seen to fail, is still reported,
  // as EIO.
  if (firstError == 0 && std::ferror(stdout) != 0) firstError = EIO;
  if (firstError == 0) return true;
  std::fprintf(stderr, "nodewright-cli: the output could not be written: %s\n",
               std::strerror(firstError));
  return false;
}

}  // namespace nw::cli
