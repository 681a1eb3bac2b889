// Where the command line meets the session: the global options, and the session on the adapter
// and ports they name.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "operations/segment_session.h"

namespace nw::cli {

struct GlobalOptions {
  std::string adapter;  // 1-based number or interface name; empty: the first adapter
  std::uint16_t localPort = kDefaultLocalPort;    // 1-65535
  std::uint16_t devicePort = kDefaultDevicePort;  // 1-65535
  bool json = false;
  bool verbose = false;
  int timeoutMs = static_cast<int>(kDefaultReceiveTimeout.count());  // receive timeout
};

// Limits of a batch of many modules (hidden options, for benchmarks).
struct BatchLimits {
  std::size_t inFlight = kDefaultMaxOutstanding;
  int rate = kDefaultRequestsPerSecond;
};

// The module code page of the user's language.
CodePage NameCodePage();

// The session on the adapter the options name, or nothing after saying why on stderr; `exitCode`
// then says whether the options were wrong (2) or the adapter list could not be read (1). With
// --verbose, every datagram and the debug traces go to stderr.
std::unique_ptr<SegmentSession> OpenSession(const GlobalOptions& options, int& exitCode,
                                            const BatchLimits& limits = {});

}  // namespace nw::cli
