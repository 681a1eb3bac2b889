// nodewright-web: the page and the JSON API on a gateway on the modules' segment; and the token
// commands (`token add|list|remove`) that run offline.
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "nodewright_version.h"
#include "serve.h"
#include "token_commands.h"

namespace {

// Many event streams and keep-alive connections at once need more descriptors than the usual soft
// limit. Windows has no such limit on sockets.
void RaiseDescriptorLimit() {
#ifndef _WIN32
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
#endif
}

int Run(int argc, char** argv) {
  CLI::App app{"nodewright-web: find and configure modules from a browser"};
  app.set_version_flag("--version", std::string("nodewright-web ") + nw::kVersion);
  nw::web::ServeOptions serve;
  nw::web::AddServeOptions(app, serve);
  nw::web::TokenCommands tokens;
  nw::web::AddTokenCommands(app, tokens, serve.stateDir);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (const auto code = nw::web::RunTokenCommand(tokens, serve.stateDir)) return *code;
  RaiseDescriptorLimit();
  return nw::web::Serve(serve);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nodewright-web: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "nodewright-web: unexpected error\n");
  }
  return 1;
}
