// Search, the event stream, and the three operations on one module: read, set, reset.
#include "audit_entries.h"
#include "report/plan_output.h"
#include "report/result_json.h"
#include "report/value_text.h"
#include "request_bodies.h"
#include "text/status_text.h"
#include "web_app.h"

namespace nw::web {
namespace {

// Serialises with JsonLine, the text form also used for event lines.
Response JsonOf(int status, const Json& j) { return JsonResponse(status, JsonLine(j)); }

// kBusy here is the session's own refusal, and it is answered the same way as a refused Run.
bool IsBusy(const ExchangeEnding& ending) { return ending.outcome.code == OutcomeCode::kBusy; }

// The `search --json` document, and the warnings it lists.
Json SearchDocument(const SearchReport& report, CodePage page, Language language, Json& warnings) {
  // Builds the JSON text row by row with the writer, then parses the whole text back into one Json
  // value.
  SearchJsonWriter writer;
  std::string text;
  for (const FoundModule& m : report.modules) text += writer.Row(m, page);
  std::vector<std::pair<FoundModule, ModuleConflicts>> warned;
  // Walks only indices present in both lists. Each module with any conflict goes to warned for the
  // writer and to warnings for the caller.
  for (std::size_t i = 0; i < report.modules.size() && i < report.conflicts.size(); ++i) {
    if (!report.conflicts[i].Any()) continue;
    warned.emplace_back(report.modules[i], report.conflicts[i]);
    warnings.push_back(WarningJson(report.modules[i], report.conflicts[i], page));
  }
  // The last argument tells EndingStatus whether no module was found.
  const std::string status =
      EndingStatus(Operation::kSearch, report.ending, language, report.modules.empty());
  text += writer.End(report.ending.outcome, status, warned, page);
  return Json::parse(text);
}

}  // namespace

void WebApp::AddModuleRoutes() {
  Add("POST", "/api/v1/search", Needs::kViewer,
      [this](const Request&, const Caller&, const Reply& reply) {
        const CodePage page = service_.codePage();
        // page is read once here and captured by value for both the call and the completion.
        const bool started = service_.Run<SearchReport>(
            "search",
            [this, page](SegmentSession& session) {
              // Rows are formatted into JSON lines inside the callback, and rowEvents_ is reached
              // only through service_.Post.
              return session.Search([this, page](const std::vector<FoundModule>& rows) {
                std::vector<std::string> lines;
                lines.reserve(rows.size());
                for (const FoundModule& m : rows)
                  lines.push_back(JsonLine(FoundModuleJson(m, page)));
                service_.Post([this, lines = std::move(lines)] { rowEvents_.Add(lines); });
              });
            },
            [this, page, reply](const SearchReport& report) {
              // A busy ending skips the events, so there are no warnings and no end event.
              if (IsBusy(report.ending)) return reply(Busy());
              Json warnings = Json::array();
              const Json document = SearchDocument(report, page, service_.language(), warnings);
              std::vector<std::string> warningLines;
              warningLines.reserve(warnings.size());
              for (const Json& w : warnings) warningLines.push_back(JsonLine(w));
              rowEvents_.AddWarnings(warningLines);
              // The end event carries the document's outcome and the number of modules found,
              // after the warnings were added.
              searchEvents_.Publish("end", JsonLine(Json{{"operation", "search"},
                                                         {"outcome", document["outcome"]},
                                                         {"found", report.modules.size()}}));
              // Every ending other than busy is answered 200, and the outcome is carried inside
              // the document.
              reply(JsonOf(200, document));
            });
        if (!started) return reply(Busy());
        // Reached only when Run accepted the search, so a refused search neither restarts
        // rowEvents_ nor publishes a start event.
        rowEvents_.Start();
        searchEvents_.Publish("start", JsonLine(Json{{"operation", "search"}}));
      });

  Add("GET", "/api/v1/events", Needs::kViewer,
      [](const Request&, const Caller&, const Reply& reply) {
        // The answer has no body. eventStream alone marks that the connection becomes the stream
        // of events.
        Response stream;
        stream.eventStream = true;
        reply(std::move(stream));
      });

  Add("GET", "/api/v1/modules/{mac}", Needs::kViewer,
      [this](const Request& r, const Caller&, const Reply& reply) {
        // An address that cannot be parsed is answered 400 before any exchange is queued.
        const auto mac = ParseMacArgument(r.params.at("mac"));
        if (!mac) return reply(OutcomeResponse(400, "bad_mac"));
        const CodePage page = service_.codePage();
        const bool started = service_.Run<ReadReport>(
            "read", [mac = *mac](SegmentSession& session) { return session.Read(mac); },
            [this, page, reply](const ReadReport& report) {
              if (IsBusy(report.ending)) return reply(Busy());
              const std::string status =
                  EndingStatus(Operation::kRead, report.ending, service_.language());
              // The HTTP status follows the ending's outcome through StatusOf.
              reply(JsonOf(StatusOf(report.ending.outcome), ReadJson(report, status, page)));
            });
        if (!started) reply(Busy());
      });

  Add("PUT", "/api/v1/modules/{mac}", Needs::kOperator,
      [this](const Request& r, const Caller& c, const Reply& reply) { SetModule(r, c, reply); });
  Add("POST", "/api/v1/modules/{mac}/reset", Needs::kOperator,
      [this](const Request& r, const Caller& c, const Reply& reply) { ResetModule(r, c, reply); });
}

void WebApp::SetModule(const Request& r, const Caller& c, const Reply& reply) {
  const auto mac = ParseMacArgument(r.params.at("mac"));
  if (!mac) return reply(OutcomeResponse(400, "bad_mac"));
  const CodePage page = service_.codePage();
  // The body becomes a one-entry plan for this mac, and only that entry's changes go to the
  // session.
  PlanBody body = ReadSetBody(r.body, *mac, page);
  if (!body.plan)
    return reply(JsonOf(400, Json{{"outcome", "bad_request"}, {"errors", body.errors}}));
  const bool started = service_.Run<SetReport>(
      "set",
      [mac = *mac, changes = body.plan->entries.front().changes](SegmentSession& session) {
        return session.Set(mac, changes);
      },
      [this, c, page, reply](SetReport report) {
        if (IsBusy(report.ending)) return reply(Busy());
        // With no module in the report, the answer carries only the outcome's name and status.
        if (!report.module)
          return reply(OutcomeResponse(StatusOf(report.ending.outcome),
                                       std::string(OutcomeName(report.ending.outcome.code))));
        const ModuleReport& m = *report.module;
        // Every set with a module result is audited, whatever its outcome. If the entry cannot be
        // written, the reply is 500 audit_failed, although the exchange has already run.
        const auto written = Audit(ModuleAuditEntry(c.name, "set", m, page));
        if (!written) return reply(OutcomeResponse(500, "audit_failed"));
        // The status comes from the module's result rather than from the ending.
        reply(JsonOf(ModuleStatusOf(m), Json{{"outcome", ApplyOutcomeCode(m.outcome)},
                                             {"module", ApplyModuleJson(m, page)},
                                             {"audit_id", written->id}}));
      });
  if (!started) reply(Busy());
}

void WebApp::ResetModule(const Request& r, const Caller& c, const Reply& reply) {
  const auto mac = ParseMacArgument(r.params.at("mac"));
  if (!mac) return reply(OutcomeResponse(400, "bad_mac"));
  const bool started = service_.Run<ResetReport>(
      "reset", [mac = *mac](SegmentSession& session) { return session.Reset(mac); },
      [this, c, mac = *mac, reply](ResetReport report) {
        if (IsBusy(report.ending)) return reply(Busy());
        // Resets are audited by outcome name alone, for every ending except busy. The entry's id
        // is then added to the document.
        const auto written = Audit(ChangeAuditEntry(
            c.name, "reset", mac, std::string(OutcomeName(report.ending.outcome.code))));
        if (!written) return reply(OutcomeResponse(500, "audit_failed"));
        Json document =
            ResetJson(report, EndingStatus(Operation::kReset, report.ending, service_.language()));
        document["audit_id"] = written->id;
        reply(JsonOf(StatusOf(report.ending.outcome), document));
      });
  if (!started) reply(Busy());
}

}  // namespace nw::web
