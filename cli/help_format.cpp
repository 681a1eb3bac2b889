/*
 * Lays out CLI11's help. Options and subcommands with an empty group are hidden, and subcommands
 * are listed as synopsis lines before the option groups. --help-all adds one block per shown
 * subcommand with its positionals and named options. A subcommand's own help (Sub mode) is left to
 * make_expanded.
 */
#include "help_format.h"

#include <sstream>
#include <vector>

namespace nw::cli {
namespace {

// An empty group is the hiding mark: main puts --timeout-ms there, and the plan subcommands put
// their batch limits there.
bool IsHidden(const CLI::Option* o) { return o->get_group().empty(); }

std::vector<const CLI::Option*> Positionals(const CLI::App* app) {
  return app->get_options([](const CLI::Option* o) { return o->get_positional() && !IsHidden(o); });
}

// The options a subcommand takes, without its --help.
std::vector<const CLI::Option*> NamedOptions(const CLI::App* app) {
  return app->get_options([app](const CLI::Option* o) {
    return o->nonpositional() && !IsHidden(o) && o != app->get_help_ptr() &&
           o != app->get_help_all_ptr();
  });
}

std::vector<const CLI::App*> ShownSubcommands(const CLI::App* app) {
  // Subcommands without a name or with an empty group appear neither in the list nor in the
  // --help-all blocks.
  return app->get_subcommands(
      [](const CLI::App* sub) { return !sub->get_name().empty() && !sub->get_group().empty(); });
}

// How a subcommand is typed after the global options: "set MAC [OPTIONS]".
std::string Synopsis(const CLI::App* sub) {
  std::string synopsis = sub->get_name();
  for (const CLI::Option* p : Positionals(sub)) {
    // Required positionals appear bare and optional ones in brackets, so get reads "get MAC".
    synopsis += p->get_required() ? " " + p->get_name() : " [" + p->get_name() + "]";
  }
  // Any shown named option other than the help flags adds " [OPTIONS]"; a subcommand with none,
  // such as adapters, shows its name alone.
  if (!NamedOptions(sub).empty()) synopsis += " [OPTIONS]";
  return synopsis;
}

}  // namespace

std::string HelpFormatter::make_help(const CLI::App* app, std::string name,
                                     CLI::AppFormatMode mode) const {
  if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
  std::string help = make_description(app) + make_usage(app, std::move(name)) +
                     make_positionals(app) + SubcommandList(app) + make_groups(app, mode);
  // Only --help-all appends the per-subcommand blocks, after the global option groups.
  if (mode == CLI::AppFormatMode::All) {
    for (const CLI::App* sub : ShownSubcommands(app)) help += SubcommandArguments(sub);
  }
  return help + '\n' + make_footer(app);
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
  std::stringstream out;
  CLI::detail::format_help(out, Synopsis(sub), sub->get_description(), column_width_);
  return out.str();
}

std::string HelpFormatter::SubcommandList(const CLI::App* app) const {
  const auto subs = ShownSubcommands(app);
  if (subs.empty()) return "";
  std::string list = "\nSubcommands:\n";
  for (const CLI::App* sub : subs) list += make_subcommand(sub);
  return list;
}

std::string HelpFormatter::SubcommandArguments(const CLI::App* sub) const {
  std::string lines;
  for (const CLI::Option* p : Positionals(sub)) lines += make_option(p, true);
  for (const CLI::Option* o : NamedOptions(sub)) lines += make_option(o, false);
  // A subcommand with nothing shown gets no block at all, not an empty heading.
  if (lines.empty()) return "";
  return "\nArguments of " + sub->get_name() + ":\n" + lines;
}

}  // namespace nw::cli
