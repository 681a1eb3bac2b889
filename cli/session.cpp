#include "session.h"

#include <cstdio>

#include "commands.h"
#include "dialog/text_catalogue.h"
#include "hex_dump.h"
#include "protocol/debug_trace.h"

namespace nw::cli {

CodePage NameCodePage() { return ModuleCodePage(UseChinese.load()); }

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
  s.codePage = NameCodePage();
  if (o.verbose) {
    s.tap = PrintDatagram;
    SetTraceSink(
        [](const std::string& text) { std::fprintf(stderr, "trace: %s\n", text.c_str()); });
  }
  exitCode = kExitOk;
  return std::make_unique<SegmentSession>(std::move(s));
}

}  // namespace nw::cli
