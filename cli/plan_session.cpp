#include "plan_session.h"

#include <cstdio>
#include <set>

#include "operations/search.h"
#include "protocol/status_report.h"
#include "protocol/text_catalogue.h"

namespace nw::cli {
namespace {

void StatusToStderr(const std::string& text) {
  if (text == ComposeStatus("")) return;
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

std::optional<BatchEndpoint> ResolveEndpoint(const GlobalOptions& options, std::string& why,
                                             EndpointError& error) {
  Session session(options, nullptr, nullptr);  // the caller prints why it failed
  if (!session.ChooseAdapter(why)) {
    error = why.find("no such adapter") != std::string::npos ? EndpointError::kUsage
                                                             : EndpointError::kFailed;
    return std::nullopt;
  }
  if (!CheckCommPorts(session.context())) {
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
  Session session(options, nullptr, StatusToStderr);
  std::string why;
  if (!session.ChooseAdapter(why)) {
    std::fprintf(stderr, "nodewright-cli: %s\n", why.c_str());
    result.usageError = true;
    return result;
  }
  session.Run(OnSearch);
  result.status = session.window().status();
  if (result.status == ComposeStatus(Text(TextId::InvalidCommPort))) result.usageError = true;
  std::set<MacAddress> seen;
  for (const ModuleRow& row : session.window().rows()) {
    const MacAddress mac = ParseMacText(row.mac);
    if (seen.insert(mac).second) result.modules.push_back({mac, row.ip});
  }
  return result;
}

}  // namespace nw::cli
