// The server's options and its run: checks, listen, serve until SIGINT or SIGTERM.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "protocol/defaults.h"

namespace nw::web {

struct ServeOptions {
  std::string adapter;
  std::string localPort = std::to_string(kDefaultLocalPort);
  std::string devicePort = std::to_string(kDefaultDevicePort);
  std::string codePage;  // a Windows code page number; empty: from the locale
  std::string listen = "127.0.0.1:8080";
  std::string stateDir;
  std::string tlsCert;
  std::string tlsKey;
  bool tlsSelfSigned = false;
  bool readOnly = false;
  std::vector<std::string> allowOrigins;
  // hidden, for tests
  int requestTimeoutMs = 10000;
  int maxConnections = 512;
  int bodyLimit = 1 << 20;
  int timeoutMs = 1000;
};

void AddServeOptions(CLI::App& app, ServeOptions& options);
// The process's exit code: 0 after a signal, 2 for options that cannot work, 1 otherwise.
int Serve(const ServeOptions& options);

}  // namespace nw::web
