// `apply PLAN` and `backup FILE`: plans for many modules at once.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "session.h"

namespace nw::cli {

struct PlanCommands {
  CLI::App* apply = nullptr;
  CLI::App* backup = nullptr;
  std::string planPath;
  std::string backupPath;
  bool dryRun = false;
  bool reset = false;
  bool json = false;   // --json after the subcommand, as well as before it
  BatchLimits limits;  // requests outstanding and a second at most (hidden: for benchmarks)
};

void AddPlanSubcommands(CLI::App& app, PlanCommands& commands);

// The exit code when one of them was chosen; nothing otherwise.
std::optional<int> RunPlanSubcommand(const PlanCommands& commands, const GlobalOptions& options);

}  // namespace nw::cli
