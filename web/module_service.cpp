#include "module_service.h"

#include <algorithm>
#include <chrono>

#include "host/adapters.h"
#include "operations/adapter_selection.h"
#include "operations/exchange_start.h"
#include "protocol/batch_exchange.h"

namespace nw::web {
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() < 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ModuleService::ModuleService(UiPoster post, ServiceOptions options)
    : post_(std::move(post)), options_(std::move(options)) {
  // Tasks from the exchange worker reach the server's thread only while the service lives.
  auto alive = alive_;
  UiPoster guarded = [post = post_, alive](std::function<void()> task) {
    post([alive, task = std::move(task)] {
      if (alive->load()) task();
    });
  };
  context_ = std::make_unique<ExchangeContext>(
      guarded, ExchangeTiming{std::chrono::milliseconds(options_.timeoutMs)});
}

ModuleService::~ModuleService() { Shutdown(); }

bool ModuleService::ChooseAdapter(std::string& why) {
  auto adapters = ListNetworkAdapters();
  if (!adapters) {
    why = "the list of network adapters cannot be read";
    return false;
  }
  std::optional<std::size_t> index;
  const std::string& wanted = options_.adapter;
  if (wanted.empty() && !adapters->empty()) index = 0;
  if (AllDigits(wanted)) {
    const std::size_t n = std::stoul(wanted);
    if (n >= 1 && n <= adapters->size()) index = n - 1;
  }
  for (std::size_t i = 0; i < adapters->size() && !index; ++i) {
    if ((*adapters)[i].device == wanted) index = i;
  }
  if (!index) {
    why = "--adapter " + wanted + ": no such adapter";
    return false;
  }
  adapterDescription_ = (*adapters)[*index].description;
  EnumerateAdapters(*context_, static_cast<int>(*index), nullptr, [&adapters] { return adapters; });
  return CheckCommPorts(*context_, options_.devicePort, options_.localPort);
}

bool ModuleService::Begin(const std::string& name) {
  if (!running_.empty() || context_->busy()) return false;
  running_ = name;
  return true;
}

void ModuleService::End() { running_.clear(); }

std::optional<AdapterSubnet> ModuleService::Subnet() const {
  return AdapterSubnetOf(context_->adapter.ip, context_->adapterMask);
}

bool ModuleService::Search(const std::string& name, Rows rows,
                           std::function<void(SearchEnd)> done) {
  if (!Begin(name)) return false;
  auto found = std::make_shared<std::vector<FoundModule>>();
  SearchEvents events;
  events.found = [found, rows](std::vector<FoundModule>&& batch) {
    rows(batch);
    found->insert(found->end(), batch.begin(), batch.end());
  };
  events.done = [this, found, done](const Outcome& outcome) {
    End();
    SearchEnd end{outcome, std::move(*found), {}};
    end.conflicts = FindConflicts(end.modules, Subnet());
    done(std::move(end));
  };
  const Outcome started = StartSearch(*context_, std::move(events));
  if (started.code != OutcomeCode::kStarted) {
    post_([this, started, done] {
      End();
      done(SearchEnd{started, {}, {}});
    });
  }
  return true;
}

bool ModuleService::Read(const MacAddress& mac, std::function<void(ReadResult)> done) {
  if (!Begin("read")) return false;
  const Outcome started = StartRead(*context_, mac, [this, done](const ReadResult& r) {
    End();
    done(r);
  });
  if (started.code != OutcomeCode::kStarted) {
    post_([this, started, mac, done] {
      End();
      done(ReadResult{started, mac, std::nullopt});
    });
  }
  return true;
}

bool ModuleService::Reset(const MacAddress& mac, std::function<void(ResetResult)> done) {
  if (!Begin("reset")) return false;
  const Outcome started = StartReset(*context_, mac, [this, done](const ResetResult& r) {
    End();
    done(r);
  });
  if (started.code != OutcomeCode::kStarted) {
    post_([this, started, done] {
      End();
      done(ResetResult{started, false});
    });
  }
  return true;
}

bool ModuleService::Apply(const std::string& name, Plan plan, ApplyOptions options,
                          ModuleFinished each, std::function<void(ApplyResult)> done) {
  if (!Begin(name)) return false;
  RunPlan(std::move(plan), options, std::move(each), std::move(done));
  return true;
}

void ModuleService::RunPlan(Plan plan, ApplyOptions options, ModuleFinished each,
                            std::function<void(ApplyResult)> done) {
  if (planThread_.joinable()) planThread_.join();
  const BatchEndpoint endpoint{context_->adapter, context_->localPort, context_->devicePort};
  BatchSettings settings;
  settings.attemptTimeout = std::chrono::milliseconds(options_.timeoutMs);
  auto alive = alive_;
  planThread_ =
      std::thread([this, endpoint, settings, plan = std::move(plan), options, each, done, alive] {
        ApplyResult result;
        BatchExchange batch(endpoint, settings);
        if (const auto failure = batch.Open()) {
          for (const PlanEntry& e : plan.entries) {
            ModuleReport r;
            r.mac = e.mac;
            r.line = e.line;
            r.outcome = ApplyOutcome::kSocketError;
            r.error = failure->error;
            result.modules.push_back(r);
          }
          result.socketError = failure->error;
        } else {
          const ModuleFinished onFinished = [this, each, alive](const ModuleReport& r) {
            post_([each, r, alive] {
              if (alive->load()) each(r);
            });
          };
          result = ApplyPlan(batch, plan, options, onFinished, stop_);
        }
        post_([this, done, alive, result = std::move(result)] {
          if (!alive->load()) return;
          End();
          done(result);
        });
      });
}

bool ModuleService::Backup(std::function<void(SearchEnd, ApplyResult)> done) {
  if (!Search(
          "backup", [](const std::vector<FoundModule>&) {},
          [this, done](SearchEnd found) {
            Plan reads;
            std::vector<MacAddress> seen;
            for (const FoundModule& m : found.modules) {
              if (std::find(seen.begin(), seen.end(), m.mac) != seen.end()) continue;
              seen.push_back(m.mac);
              PlanEntry e;
              e.mac = m.mac;
              reads.entries.push_back(e);
            }
            if (reads.entries.empty()) return done(std::move(found), ApplyResult{});
            running_ = "backup";
            auto shared = std::make_shared<SearchEnd>(std::move(found));
            RunPlan(
                std::move(reads), {true, false}, [](const ModuleReport&) {},
                [shared, done](ApplyResult r) { done(std::move(*shared), std::move(r)); });
          })) {
    return false;
  }
  return true;
}

void ModuleService::Shutdown() {
  alive_->store(false);
  stop_ = true;
  if (planThread_.joinable()) planThread_.join();
  if (context_) context_->Detach();
}

}  // namespace nw::web
