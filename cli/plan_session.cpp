#include "plan_session.h"

#include <algorithm>
#include <cstdio>

#include "dialog/status_text.h"
#include "dialog/text_catalogue.h"
#include "operations/search.h"

namespace nw::cli {

std::optional<BatchEndpoint> ResolveEndpoint(const GlobalOptions& options, std::string& why,
                                             EndpointError& error) {
  Session session(options);  // the caller prints why it failed
  if (!session.ChooseAdapter(why)) {
    error = why.find("no such adapter") != std::string::npos ? EndpointError::kUsage
                                                             : EndpointError::kFailed;
    return std::nullopt;
  }
  if (!session.CheckPorts()) {
    why = ComposeStatus(Text(TextId::InvalidCommPort));
    error = EndpointError::kUsage;
    return std::nullopt;
  }
  const ExchangeContext& c = session.context();
  error = EndpointError::kNone;
  return BatchEndpoint{c.adapter, c.localPort, c.devicePort};
}

SearchResult FindModules(const GlobalOptions& options) {
  SearchResult result;
  Session session(options);
  std::string why;
  if (!session.ChooseAdapter(why)) {
    std::fprintf(stderr, "nodewright-cli: %s\n", why.c_str());
    result.usageError = true;
    return result;
  }
  if (!session.CheckPorts()) {
    result.status = ComposeStatus(Text(TextId::InvalidCommPort));
    result.usageError = true;
    return result;
  }
  std::map<MacAddress, std::vector<FoundModule>> seen;  // every different answer of a MAC
  SearchEvents events;
  events.found = [&](std::vector<FoundModule>&& batch) {
    for (FoundModule& m : batch) {
      std::vector<FoundModule>& answers = seen[m.mac];
      if (std::find(answers.begin(), answers.end(), m) != answers.end()) continue;
      answers.push_back(m);
      if (answers.size() == 1) result.modules.push_back(std::move(m));
    }
  };
  events.done = [&](const Outcome& outcome) {
    const auto report = EndReport(Operation::kSearch, outcome, true, result.modules.empty());
    result.status = ComposeStatus(report.value_or(""));
  };
  const Outcome started = StartSearch(session.context(), std::move(events));
  if (started.code != OutcomeCode::kStarted) {
    result.status = ComposeStatus(StartFailureReport(started).value_or(""));
  } else {
    std::fprintf(stderr, "%s\n", ComposeStatus(Text(TextId::Searching)).c_str());
    session.WaitUntilIdle();
  }
  std::fprintf(stderr, "%s\n", result.status.c_str());
  for (auto& [mac, answers] : seen) {
    if (answers.size() > 1) result.sharedMacs.emplace(mac, std::move(answers));
  }
  return result;
}

}  // namespace nw::cli
