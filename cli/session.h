// One run of the command-line tool: its window, the exchange context and the chosen adapter.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli_window.h"
#include "host/adapters.h"
#include "protocol/exchange.h"

namespace nw::cli {

struct GlobalOptions {
  std::string adapter;  // 1-based number or interface name; empty: the first adapter
  std::string localPort = "60000";
  std::string devicePort = "50000";
  bool json = false;
  bool verbose = false;
  int timeoutMs = 1000;  // receive timeout of the exchange engine
};

class Session {
 public:
  Session(const GlobalOptions& options, CliWindow::RowSink onRow, CliWindow::StatusSink onStatus);
  ~Session();

  // Chooses the adapter the options name. False with `error` set when there is no such adapter.
  bool ChooseAdapter(std::string& error);
  // "lo (127.0.0.1)": the chosen adapter as the adapter list shows it.
  const std::string& adapterDescription() const { return adapterDescription_; }

  CliWindow& window() { return window_; }
  ExchangeContext& context() { return context_; }

  // Runs one operation and waits until its exchange has ended and the window is idle again.
  void Run(void (*operation)(ExchangeContext&));

 private:
  std::optional<std::size_t> FindAdapter(const std::vector<NetworkAdapter>& adapters,
                                         std::string& error) const;

  GlobalOptions options_;
  CliWindow window_;
  ExchangeContext context_;
  std::string adapterDescription_;
};

}  // namespace nw::cli
