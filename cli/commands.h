// The subcommands of nodewright-cli. Each returns the process exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "operations/config_changes.h"
#include "protocol/packet.h"
#include "session.h"

namespace nw::cli {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

int RunAdapters(const GlobalOptions& options);
int RunSearch(const GlobalOptions& options);
int RunGet(const GlobalOptions& options, const MacAddress& mac);
int RunSet(const GlobalOptions& options, const MacAddress& mac, const ConfigChanges& changes);
int RunReset(const GlobalOptions& options, const MacAddress& mac);

}  // namespace nw::cli
