// Everything the command-line tool prints on stdout goes through here, so that output that could
// not be written (a full disk, a closed stdout, a reader that left) is never reported as success.
#pragma once

#include <string_view>

namespace nw::cli {

// One line on stdout; remembers a failed write.
void PrintLine(std::string_view text);
// Text on stdout without a line end (a long line printed piece by piece).
void PrintText(std::string_view text);
// Flushes stdout; a line printed as it happens (rows during a search) is seen at once.
void FlushOutput();
// Whether a write to stdout has failed so far (its reader gone, a full disk).
bool OutputFailed();
// Flushes and checks everything written: true when all of it reached stdout. Otherwise says so
// on stderr.
bool OutputComplete();

}  // namespace nw::cli
