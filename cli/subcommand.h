// One way to add a subcommand: its name and summary, the options it takes (held by its own
// closures), and what it runs once it was chosen and the global options were read.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "session.h"

namespace nw::cli {

struct Subcommand {
  std::string name;
  std::string summary;
  std::function<void(CLI::App&)> addOptions;
  std::function<int(const GlobalOptions&)> run;
};

// adapters, search, get, set, reset (module_subcommands.cpp).
std::vector<Subcommand> ModuleSubcommands();
// apply, backup (plan_commands.cpp).
std::vector<Subcommand> PlanSubcommands();

}  // namespace nw::cli
