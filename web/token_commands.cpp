/*
 * Adds the "token" subcommand with add, list and remove to a CLI11 app, and after parsing carries
 * out whichever one was given. AddTokenCommands binds options to fields of TokenCommands and to
 * the caller's state folder string, so both must outlive parsing and then be passed to
 * RunTokenCommand. Failures print to stderr and give exit code 1.
 */
#include "token_commands.h"

#include <cstdio>

#include "state_files.h"
#include "token_store.h"

namespace nw::web {
namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "nodewright-web: %s\n", why.c_str());
  return 1;
}

}  // namespace

void AddTokenCommands(CLI::App& app, TokenCommands& c, std::string& stateDir) {
  c.token = app.add_subcommand("token", "Make, list and remove access tokens (offline)");
  // Exactly one of add, list or remove must follow, so "token" alone is a parse error.
  c.token->require_subcommand(1);
  c.add = c.token->add_subcommand("add", "Make a token; it is printed once, as the last line");
  c.add->add_option("NAME", c.name, "The token's name (shown in the audit log)")->required();
  c.add->add_option("--role", c.role, "viewer or operator")
      ->required()
      ->check(CLI::IsMember({"viewer", "operator"}));
  c.list = c.token->add_subcommand("list", "The tokens' names, roles and dates");
  c.remove = c.token->add_subcommand("remove", "Remove a token");
  c.remove->add_option("NAME", c.name, "The token's name")->required();
  // --state-dir is registered on each child so it can come after the child's name.
  for (CLI::App* sub : {c.add, c.list, c.remove}) {
    sub->add_option("--state-dir", stateDir, "Folder of tokens, audit log and certificate");
  }
}

std::optional<int> RunTokenCommand(const TokenCommands& c, const std::string& stateDirOption) {
  // Nothing means no token command was parsed and the caller goes on as usual.
  if (c.token == nullptr || !c.token->parsed()) return std::nullopt;
  // The folder the server reads when started without --state-dir.
  const std::string stateDir = stateDirOption.empty() ? DefaultStateDir() : stateDirOption;
  std::string why;
  if (!EnsureStateDir(stateDir, why)) return Fail(why);
  TokenStore store(stateDir);
  if (!store.Load(why)) return Fail(why);
  if (c.add->parsed()) {
    const auto token = store.Add(c.name, RoleFromName(c.role), why);
    if (!token) return Fail(why);
    std::printf("token %s (%s) made; it is shown only now:\n%s\n", c.name.c_str(), c.role.c_str(),
                token->c_str());
    return 0;
  }
  if (c.list->parsed()) {
    for (const StoredToken& t : store.tokens()) {
      std::printf("%s\t%s\t%s\n", t.name.c_str(), RoleName(t.role), t.created.c_str());
    }
    return 0;
  }
  // Exactly one child parsed, so when neither add nor list did, it is remove.
  if (!store.Remove(c.name, why)) return Fail(why);
  std::printf("token %s removed\n", c.name.c_str());
  return 0;
}

}  // namespace nw::web
