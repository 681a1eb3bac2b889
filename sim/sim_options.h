// The simulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/defaults.h"
#include "virtual_module.h"

namespace nw::sim {

struct SimOptions {
  int modules = 1;
  int first = 1;  // number of the first module (names, MACs and IPs count on)
  std::optional<std::uint32_t> firstIp;     // IP of the first module; later ones count on from it
  std::string interface = "lo";             // the only adapter the simulator hears and answers on
  std::uint16_t port = kDefaultDevicePort;  // the modules' communication port; 0: a free one
  bool unicast = false;                     // answer the requester directly instead of by broadcast
  int delayMs = 0;                          // every module waits this long before answering
  int foreignIntervalMs = 0;  // datagrams without the magic text at this interval; 0: none
  int foreignCount = 0;       // stop the foreign datagrams after this many; 0: no limit
  bool verbose = false;
  std::vector<FaultSwitch> faults;
};

enum class ParseOutcome { kRun, kExit };

// Reads the command line. kExit with `exitCode` for --help and --version (0) and for bad usage
// (1, with `error` set).
ParseOutcome ParseSimOptions(int argc, char** argv, SimOptions& options, int& exitCode,
                             std::string& error);

// The modules the options describe, each with the faults meant for it.
std::vector<VirtualModule> MakeModules(const SimOptions& options);

}  // namespace nw::sim
