// The audit log and undo: a change put back by writing the values read before it.
#include <charconv>

#include "audit_entries.h"
#include "operations/params_block.h"
#include "report/result_json.h"
#include "report/value_text.h"
#include "request_bodies.h"
#include "web_app.h"

namespace nw::web {
namespace {

// The whole text must be digits. Empty text, overflow, trailing characters and zero are rejected:
// "12" gives 12, while "12a" and "0" give nothing.
std::optional<std::uint64_t> ParseId(const std::string& text) {
  std::uint64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

}  // namespace

void WebApp::AddAuditRoutes() {
  Add("GET", "/api/v1/audit", Needs::kViewer,
      [this](const Request& r, const Caller&, const Reply& reply) {
        std::size_t limit = 200;
        if (const auto it = r.query.find("limit"); it != r.query.end()) {
          const auto n = ParseId(it->second);
          if (!n) return reply(OutcomeResponse(400, "bad_limit"));
          // Defaults to 200 and is capped at 10000. A limit of 0 is a bad_limit through ParseId.
          limit = static_cast<std::size_t>(std::min<std::uint64_t>(*n, 10000));
        }
        Json entries = Json::array();
        for (const AuditEntry& e : audit_.Latest(limit)) entries.push_back(AuditLog::ToJson(e));
        reply(JsonResponse(200, JsonLine(Json{{"outcome", "ok"}, {"entries", entries}})));
      });
  Add("POST", "/api/v1/audit/{id}/undo", Needs::kOperator,
      [this](const Request& r, const Caller& c, const Reply& reply) { UndoEntry(r, c, reply); });
}

// Looks up the entry, recovers its MAC and its before block, and runs a restore plan as an "undo"
// operation. On completion, it audits the undo and answers with the module's result.
void WebApp::UndoEntry(const Request& r, const Caller& c, const Reply& reply) {
  const auto id = ParseId(r.params.at("id"));
  const auto entry = id ? audit_.Find(*id) : std::nullopt;
  if (!entry) return reply(OutcomeResponse(404, "no_such_entry"));
  const auto before = BlockFromHex(entry->before);
  const auto mac = ParseMacArgument(entry->module);
  // An entry whose before block or module text does not parse cannot be undone.
  if (!before || !mac) return reply(OutcomeResponse(409, "nothing_to_undo"));
  const CodePage page = service_.codePage();
  const bool started = service_.Run<ApplyReport>(
      "undo",
      [plan = RestorePlan(*mac, *before, page)](SegmentSession& session) {
        return session.Apply(plan, {});
      },
      [this, c, page, reply, undone = *id, wanted = *before](ApplyReport report) {
        if (report.ending.outcome.code == OutcomeCode::kBusy) return reply(Busy());
        // With no module report, the answer carries only the ending's outcome, and no audit entry
        // is written.
        if (report.modules.empty()) {
          return reply(OutcomeResponse(StatusOf(report.ending.outcome),
                                       std::string(OutcomeName(report.ending.outcome.code))));
        }
        const ModuleReport& m = report.modules.front();
        AuditEntry undo = ModuleAuditEntry(c.name, "undo", m, page);
        undo.undoes = undone;
        // The audit line is written before the answer. If it fails, the answer is 500 even though
        // the module write already ran.
        const auto written = Audit(std::move(undo));
        if (!written) return reply(OutcomeResponse(500, "audit_failed"));
        // Byte for byte: the module now holds exactly the block read before the change.
        const bool exact = IsSuccess(m.outcome) && m.planned && *m.planned == wanted;
        Json answer = {{"outcome", ApplyOutcomeCode(m.outcome)},
                       {"module", ApplyModuleJson(m, page)},
                       {"exact", exact},
                       {"audit_id", written->id}};
        // The configuration the module holds now, for the page's row and form.
        if (IsSuccess(m.outcome) && m.planned) {
          answer["config"] = ModuleConfigJson(DecodeBlock(*m.planned), page);
        }
        reply(JsonResponse(ModuleStatusOf(m), JsonLine(answer)));
      });
  // When the service does not start the run, Busy is answered here.
  if (!started) reply(Busy());
}

}  // namespace nw::web
