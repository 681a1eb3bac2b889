// The subcommands of nodewright-cli. Each returns the process exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/packet.h"
#include "session.h"

namespace nw::cli {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// The fields `set` changes; the others keep what the module holds.
struct ConfigChanges {
  std::optional<std::string> name;  // module bytes
  std::optional<int> mode;
  std::optional<std::uint32_t> ip;
  std::optional<std::uint32_t> mask;
  std::optional<std::uint32_t> gateway;
  std::optional<std::uint16_t> port;
  std::optional<std::uint32_t> targetIp;
  std::optional<std::uint16_t> targetPort;
};

void ApplyChanges(const ConfigChanges& changes, ModuleParams& form);

int RunAdapters(const GlobalOptions& options);
int RunSearch(const GlobalOptions& options);
int RunGet(const GlobalOptions& options, const MacAddress& mac);
int RunSet(const GlobalOptions& options, const MacAddress& mac, const ConfigChanges& changes);
int RunReset(const GlobalOptions& options, const MacAddress& mac);

}  // namespace nw::cli
