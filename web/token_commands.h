// `nodewright-web token add NAME --role viewer|operator`, `token list`, `token remove NAME`.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace nw::web {

struct TokenCommands {
  CLI::App* token = nullptr;
  CLI::App* add = nullptr;
  CLI::App* list = nullptr;
  CLI::App* remove = nullptr;
  std::string name;
  std::string role;
};

void AddTokenCommands(CLI::App& app, TokenCommands& commands, std::string& stateDir);
// The exit code when a token command was given; nothing otherwise.
std::optional<int> RunTokenCommand(const TokenCommands& commands, const std::string& stateDir);

}  // namespace nw::web
