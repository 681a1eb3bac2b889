// Search, the event stream, and the three operations on one module: read, set, reset.
#include "arguments.h"
#include "report_adapter.h"
#include "web_app.h"

namespace nw::web {
namespace {

std::string Dump(const Json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Response JsonOf(int status, const Json& j) { return JsonResponse(status, Dump(j)); }

}  // namespace

void WebApp::AddModuleRoutes() {
  Add("POST", "/api/v1/search", Needs::kViewer, [this](const Request&, const Caller&, Reply reply) {
    const CodePage page = service_.codePage();
    auto count = std::make_shared<std::size_t>(0);
    const bool started = service_.Search(
        "search",
        [this, page, count](const std::vector<FoundModule>& rows) {
          for (const FoundModule& m : rows) events_.Publish("row", Dump(SearchRowJson(m, page)));
          *count += rows.size();
          events_.Publish("progress", Dump(Json{{"operation", "search"}, {"found", *count}}));
        },
        [this, page, reply](SearchEnd end) {
          const Json document = SearchDocument(end, page);
          for (const auto& w : document["warnings"]) events_.Publish("warning", Dump(w));
          events_.Publish("end", Dump(Json{{"operation", "search"},
                                           {"outcome", document["outcome"]},
                                           {"found", end.modules.size()}}));
          reply(JsonOf(200, document));
        });
    if (!started) return reply(Busy());
    events_.Publish("start", Dump(Json{{"operation", "search"}}));
  });

  Add("GET", "/api/v1/events", Needs::kViewer, [](const Request&, const Caller&, Reply reply) {
    Response stream;
    stream.eventStream = true;
    reply(std::move(stream));
  });

  Add("GET", "/api/v1/modules/{mac}", Needs::kViewer,
      [this](const Request& r, const Caller&, Reply reply) {
        const auto mac = cli::ParseMacArgument(r.params.at("mac"));
        if (!mac) return reply(OutcomeResponse(400, "bad_mac"));
        const bool started = service_.Read(*mac, [reply](ReadResult result) {
          reply(JsonOf(StatusOf(result.outcome), ReadDocument(result)));
        });
        if (!started) reply(Busy());
      });

  Add("PUT", "/api/v1/modules/{mac}", Needs::kOperator,
      [this](const Request& r, const Caller& c, Reply reply) {
        SetModule(r, c, std::move(reply));
      });
  Add("POST", "/api/v1/modules/{mac}/reset", Needs::kOperator,
      [this](const Request& r, const Caller& c, Reply reply) {
        ResetModule(r, c, std::move(reply));
      });
}

void WebApp::SetModule(const Request& r, const Caller& c, Reply reply) {
  const auto mac = cli::ParseMacArgument(r.params.at("mac"));
  if (!mac) return reply(OutcomeResponse(400, "bad_mac"));
  const CodePage page = service_.codePage();
  PlanBody body = ReadSetBody(r.body, *mac, page);
  if (!body.plan)
    return reply(JsonOf(400, Json{{"outcome", "bad_request"}, {"errors", body.errors}}));
  const bool started = service_.Apply(
      "set", std::move(*body.plan), {false, false}, [](const ModuleReport&) {},
      [this, c, page, reply](ApplyResult result) {
        if (result.modules.empty()) return reply(OutcomeResponse(500, "failed"));
        const ModuleReport& m = result.modules.front();
        Json module = ModuleReportJson(m, page);
        AuditEntry entry;
        entry.token = c.name;
        entry.operation = "set";
        entry.module = FormatMacText(m.mac);
        entry.changes = module["changes"];
        if (m.before) entry.before = BlockHex(*m.before);
        entry.outcome = ApplyOutcomeCode(m.outcome);
        const auto written = Audit(entry);
        if (!written) return reply(OutcomeResponse(500, "audit_failed"));
        const int status =
            IsSuccess(m.outcome) ? 200 : (m.outcome == ApplyOutcome::kNoAnswer ? 504 : 502);
        reply(JsonOf(status, Json{{"outcome", ApplyOutcomeCode(m.outcome)},
                                  {"module", module},
                                  {"audit_id", written->id}}));
      });
  if (!started) reply(Busy());
}

void WebApp::ResetModule(const Request& r, const Caller& c, Reply reply) {
  const auto mac = cli::ParseMacArgument(r.params.at("mac"));
  if (!mac) return reply(OutcomeResponse(400, "bad_mac"));
  const bool started = service_.Reset(*mac, [this, c, mac = *mac, reply](ResetResult result) {
    AuditEntry entry;
    entry.token = c.name;
    entry.operation = "reset";
    entry.module = FormatMacText(mac);
    entry.outcome = std::string(OutcomeName(result.outcome.code));
    const auto written = Audit(entry);
    if (!written) return reply(OutcomeResponse(500, "audit_failed"));
    Json document = ResetDocument(result);
    document["audit_id"] = written->id;
    reply(JsonOf(StatusOf(result.outcome), document));
  });
  if (!started) reply(Busy());
}

}  // namespace nw::web
