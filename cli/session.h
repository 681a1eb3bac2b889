// One run of the command-line tool: the exchange context, the queue that plays its UI thread, the
// chosen adapter and the communication ports.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/adapters.h"
#include "operations/exchange_start.h"
#include "protocol/codepage.h"
#include "protocol/task_queue.h"
#include "text/language.h"

namespace nw::cli {

struct GlobalOptions {
  std::string adapter;               // 1-based number or interface name; empty: the first adapter
  std::uint16_t localPort = 60000;   // 1-65535
  std::uint16_t devicePort = 50000;  // 1-65535
  bool json = false;
  bool verbose = false;
  int timeoutMs = 1000;                        // receive timeout of the exchange engine
  Language language = Language::kEnglish;      // of the Status lines and labels
  CodePage codePage = CodePage::kWindows1252;  // of module names
};

class Session {
 public:
  explicit Session(const GlobalOptions& options);
  ~Session();

  // Chooses the adapter the options name. False with `error` set when there is no such adapter.
  bool ChooseAdapter(std::string& error);
  // "lo (127.0.0.1)": the chosen adapter as the adapter list shows it.
  const std::string& adapterDescription() const { return adapterDescription_; }

  ExchangeContext& context() { return context_; }
  const GlobalOptions& options() const { return options_; }
  // Stores the communication ports; false when either is zero.
  bool CheckPorts();
  // Runs the queue until the exchange that just started has ended and everything it posted ran.
  void WaitUntilIdle();

 private:
  std::optional<std::size_t> FindAdapter(const std::vector<NetworkAdapter>& adapters,
                                         std::string& error) const;

  GlobalOptions options_;
  TaskQueue queue_;
  ExchangeContext context_;
  std::string adapterDescription_;
};

}  // namespace nw::cli
