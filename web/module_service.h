// Where the web server meets the module operations: the one file to re-point when the shared
// session lands. Every call starts one exchange on the segment and reports on the server's thread
// (through `post`); while one runs, the others are refused and running() names it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "operations/addressed_commands.h"
#include "operations/apply_plan.h"
#include "operations/conflicts.h"
#include "operations/search.h"
#include "protocol/codepage.h"

namespace nw::web {

struct ServiceOptions {
  std::string adapter;  // 1-based number or interface name; empty: the first adapter
  std::uint16_t localPort = 60000;
  std::uint16_t devicePort = 50000;
  CodePage codePage = CodePage::kWindows1252;
  int timeoutMs = 1000;  // the exchange engine's receive timeout
};

struct SearchEnd {
  Outcome outcome;
  std::vector<FoundModule> modules;        // every answer, in arrival order
  std::vector<ModuleConflicts> conflicts;  // one per module
};

class ModuleService {
 public:
  ModuleService(UiPoster post, ServiceOptions options);
  ~ModuleService();
  ModuleService(const ModuleService&) = delete;
  ModuleService& operator=(const ModuleService&) = delete;

  // Chooses the adapter the options name. False with `why` when there is none such.
  bool ChooseAdapter(std::string& why);
  const std::string& adapterDescription() const { return adapterDescription_; }
  CodePage codePage() const { return options_.codePage; }

  // The exchange that runs now ("search", "set", ...), empty when the segment is free.
  const std::string& running() const { return running_; }

  using Rows = std::function<void(const std::vector<FoundModule>&)>;
  // Each returns false, starting nothing, when another exchange runs.
  bool Search(const std::string& name, Rows rows, std::function<void(SearchEnd)> done);
  bool Read(const MacAddress& mac, std::function<void(ReadResult)> done);
  bool Reset(const MacAddress& mac, std::function<void(ResetResult)> done);
  // A plan (a set is a plan of one entry, checked and verified the same way).
  bool Apply(const std::string& name, Plan plan, ApplyOptions options, ModuleFinished each,
             std::function<void(ApplyResult)> done);
  // A search, then every module found read.
  bool Backup(std::function<void(SearchEnd, ApplyResult)> done);

  // Stops what runs and waits for it; nothing more is reported.
  void Shutdown();

 private:
  bool Begin(const std::string& name);
  void End();
  void RunPlan(Plan plan, ApplyOptions options, ModuleFinished each,
               std::function<void(ApplyResult)> done);
  std::optional<AdapterSubnet> Subnet() const;

  UiPoster post_;
  ServiceOptions options_;
  std::unique_ptr<ExchangeContext> context_;
  std::string adapterDescription_;
  std::string running_;
  std::thread planThread_;
  std::atomic<bool> stop_{false};
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace nw::web
