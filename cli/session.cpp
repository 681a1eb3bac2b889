/*
 * Builds the command line's session from the global options and prints the messages about the
 * per-adapter run lock. OpenSession resolves the adapter first and stops with a message and exit
 * code when the list cannot be read or the name matches nothing. Otherwise it copies the ports,
 * timeout, batch limits and code page into SessionOptions and creates a SegmentSession from them.
 * The waiting callback it installs and PrintRunLockRefusal both name the lock's holder through
 * RunHolder.
 */
#include "session.h"

#include <cstdio>

#include "commands.h"
#include "hex_dump.h"
#include "protocol/debug_trace.h"
#include "report/visible_text.h"

namespace nw::cli {

namespace {

// A pid of zero or less is treated as unknown and left out of the text.
std::string RunHolder(long pid) {
  return pid > 0 ? "another run (pid " + std::to_string(pid) + ")" : std::string("another run");
}

}  // namespace

void PrintRunLockRefusal(const RunLockRefusal& r) {
  // `held` means another run has the lock. Otherwise the lock itself could not be made, and
  // `r.error` carries the code.
  if (r.held) {
    std::fprintf(stderr,
                 "nodewright-cli: adapter %s is in use by %s; one run at a time writes through "
                 "an adapter. Try again when it has ended.\n",
                 VisibleText(r.adapter).c_str(), RunHolder(r.holder).c_str());
  } else {
    std::fprintf(stderr, "nodewright-cli: the run lock %s cannot be made (error %d)\n",
                 VisibleText(r.name).c_str(), r.error);
  }
}

std::unique_ptr<SegmentSession> OpenSession(const GlobalOptions& o, int& exitCode,
                                            const BatchLimits& limits) {
  const AdapterChoice choice = ChooseAdapter(o.adapter);
  if (choice.error == AdapterChoiceError::kListUnreadable) {
    std::fprintf(stderr, "nodewright-cli: the list of network adapters cannot be read\n");
    exitCode = kExitFailed;
    return nullptr;
  }
  if (choice.error == AdapterChoiceError::kNoSuchAdapter) {
    std::fprintf(stderr,
                 "nodewright-cli: --adapter %s: no such adapter (nodewright-cli adapters lists "
                 "them)\n",
                 o.adapter.c_str());
    exitCode = kExitUsage;
    return nullptr;
  }
  SessionOptions s;
  s.adapter = *choice.adapter;
  s.localPort = o.localPort;
  s.devicePort = o.devicePort;
  s.receiveTimeout = std::chrono::milliseconds(o.timeoutMs);
  s.maxOutstanding = limits.inFlight;
  s.requestsPerSecond = limits.rate;
  s.codePage = o.codePage;
  s.runLockWait = std::chrono::milliseconds(limits.lockWaitMs);
  // The adapter is named by its device when it has one, and by its IP otherwise. The name and the
  // wait are captured by value, so the callback does not refer to `s` or `limits` later.
  s.waitingForRun = [adapter = s.adapter.binding.device.empty() ? s.adapter.binding.ip
                                                                : s.adapter.binding.device,
                     wait = limits.lockWaitMs](long holder) {
    std::fprintf(stderr, "nodewright-cli: adapter %s is in use by %s; waiting up to %d s\n",
                 VisibleText(adapter).c_str(), RunHolder(holder).c_str(), (wait + 999) / 1000);
  };
  if (o.verbose) {
    s.tap = PrintDatagram;
    // The trace sink is set by a free function, not through `s`, so it is not tied to this
    // session's options.
    SetTraceSink(
        [](const std::string& text) { std::fprintf(stderr, "trace: %s\n", text.c_str()); });
  }
  // `exitCode` is set to success only on this path; each refusal above sets its own code.
  exitCode = kExitOk;
  return std::make_unique<SegmentSession>(std::move(s));
}

}  // namespace nw::cli
