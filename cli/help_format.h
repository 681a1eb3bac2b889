// The command line's help, laid out for two readers: people, and help2man, which makes the
// manual page from --help-all. Subcommands are listed with their arguments before the global
// options; --help-all adds one block per subcommand with its arguments and options, so a new
// subcommand or option reaches the help, the manual page and the shell completion by itself.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace nw::cli {

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
  std::string make_subcommand(const CLI::App* sub) const override;

 private:
  std::string SubcommandList(const CLI::App* app) const;
  std::string SubcommandArguments(const CLI::App* sub) const;
};

}  // namespace nw::cli
