/*
 * Turns the global options into what the plan commands need. ResolveEndpoint opens a session only
 * to choose the adapter and check the ports, then returns the adapter and both ports. FindModules
 * runs a whole search on its own session and collects the answers. Both stop before the search is
 * started when the adapter or ports are wrong, and mark that as a usage error.
 */
#include "plan_session.h"

#include <cstdio>
#include <set>

#include "operations/search.h"
#include "text/status_text.h"
#include "text/text_catalogue.h"

namespace nw::cli {

std::optional<BatchEndpoint> ResolveEndpoint(const GlobalOptions& options, std::string& why,
                                             EndpointError& error) {
  Session session(options);  // the caller prints why it failed
  if (!session.ChooseAdapter(why)) {
    // Both cases are told apart only by the text of `why`: a message containing "no such adapter"
    // is a usage error, and anything else is a failure.
    error = why.find("no such adapter") != std::string::npos ? EndpointError::kUsage
                                                             : EndpointError::kFailed;
    return std::nullopt;
  }
  if (!session.CheckPorts()) {
    why = ComposeStatus(Text(TextId::InvalidCommPort, options.language), options.language);
    error = EndpointError::kUsage;
    return std::nullopt;
  }
  // Read from the session's context while the session is still alive; the session ends when this
  // function returns.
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
    result.status =
        ComposeStatus(Text(TextId::InvalidCommPort, options.language), options.language);
    result.usageError = true;
    return result;
  }
  // A MAC can answer more than once, within a batch or across batches. Only its first answer is
  // kept, so `modules` stays in arrival order with each MAC once.
  std::set<MacAddress> seen;
  SearchEvents events;
  events.found = [&](std::vector<FoundModule>&& batch) {
    for (FoundModule& m : batch) {
      if (seen.insert(m.mac).second) result.modules.push_back(std::move(m));
    }
  };
  // Runs when the search ends. Whether any module was kept is passed to EndReport, and a missing
  // report becomes an empty status text.
  events.done = [&](const Outcome& outcome) {
    const auto report =
        EndReport(Operation::kSearch, outcome, true, result.modules.empty(), options.language);
    result.status = ComposeStatus(report.value_or(""), options.language);
  };
  const Outcome started = StartSearch(session.context(), std::move(events));
  if (started.code != OutcomeCode::kStarted) {
    result.status =
        ComposeStatus(StartFailureReport(started, options.language).value_or(""), options.language);
  } else {
    const std::string searching =
        ComposeStatus(Text(TextId::Searching, options.language), options.language);
    std::fprintf(stderr, "%s\n", searching.c_str());
    // Waits for the session to go idle before `result`, which both callbacks fill by reference, is
    // printed and returned.
    session.WaitUntilIdle();
  }
  std::fprintf(stderr, "%s\n", result.status.c_str());
  return result;
}

}  // namespace nw::cli
