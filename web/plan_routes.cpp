// Plans (with a dry run for the diff) and the backup download.
#include "audit_entries.h"
#include "report/plan_file.h"
#include "report/result_json.h"
#include "request_bodies.h"
#include "web_app.h"

namespace nw::web {
namespace {

// Only "1" and "true" count. An absent flag or any other value, such as "yes", is false.
bool Flag(const Request& r, const char* name) {
  const auto it = r.query.find(name);
  return it != r.query.end() && (it->second == "1" || it->second == "true");
}

Response BackupFile(const BackupReport& report, bool csv, CodePage page) {
  std::size_t read = 0;
  // Counts the modules whose block was read, that is those with before set.
  for (const ModuleReport& m : report.modules) read += m.before ? 1 : 0;
  if (read == 0) {
    const bool none = report.modules.empty();
    // Nothing found is answered 504 no_answer. Modules found but none read is answered 502 failed.
    return OutcomeResponse(none ? 504 : 502, none ? "no_answer" : "failed");
  }
  Response file;
  file.contentType = csv ? "text/csv; charset=utf-8" : "application/json";
  file.body = WritePlan(report.entries, csv ? PlanFormat::kCsv : PlanFormat::kJson, page);
  file.headers.emplace_back(
      "Content-Disposition",
      std::string("attachment; filename=\"nodewright-backup.") + (csv ? "csv" : "json") + "\"");
  // Example: three modules found and two read give X-Modules-Read: 2 and X-Modules-Found: 3, which
  // shows a partial backup.
  file.headers.emplace_back("X-Modules-Read", std::to_string(read));
  file.headers.emplace_back("X-Modules-Found", std::to_string(report.modules.size()));
  return file;
}

}  // namespace

void WebApp::AddPlanRoutes() {
  // A dry run changes nothing, but it runs an exchange like any plan: it needs an operator too,
  // since it is the first half of an apply. Viewers see the same through a backup.
  Add("POST", "/api/v1/plans", Needs::kOperator,
      [this](const Request& r, const Caller& c, const Reply& reply) {
        ApplyPlanBody(r, c, reply);
      });

  Add("GET", "/api/v1/backup", Needs::kViewer,
      [this](const Request& r, const Caller&, const Reply& reply) {
        const auto format = r.query.find("format");
        // An absent format means JSON. csv and json are the only values accepted, and any other is
        // a 400 before any exchange.
        const bool csv = format != r.query.end() && format->second == "csv";
        if (format != r.query.end() && format->second != "csv" && format->second != "json") {
          return reply(OutcomeResponse(400, "bad_format"));
        }
        const CodePage page = service_.codePage();
        const bool started = service_.Run<BackupReport>(
            "backup",
            [this](SegmentSession& session) { return session.Backup({}, {}, service_.stop()); },
            [this, csv, page, reply](const BackupReport& report) {
              if (report.ending.outcome.code == OutcomeCode::kBusy) return reply(Busy());
              reply(BackupFile(report, csv, page));
            });
        if (!started) reply(Busy());
      });
}

void WebApp::ApplyPlanBody(const Request& r, const Caller& c, const Reply& reply) {
  const CodePage page = service_.codePage();
  PlanBody body = ReadPlanBody(r.body, r.contentType, page);
  if (!body.plan) {
    return reply(
        JsonResponse(400, JsonLine(Json{{"outcome", "bad_plan"}, {"errors", body.errors}})));
  }
  // Both flags come from the query string, not from the body.
  const ApplyOptions options{Flag(r, "dry_run"), Flag(r, "reset")};
  const bool started = service_.Run<ApplyReport>(
      "apply",
      [this, plan = std::move(*body.plan), options, page](SegmentSession& session) {
        // Each finished module is formatted into a line and published as a "module" event through
        // Post, so events_ is touched only by posted tasks.
        const auto onModule = [this, page](const ModuleReport& m) {
          service_.Post([this, line = JsonLine(ApplyModuleJson(m, page))] {
            events_.Publish("module", line);
          });
        };
        return session.Apply(plan, options, onModule, service_.stop());
      },
      [this, c, page, options, reply](const ApplyReport& report) {
        if (report.ending.outcome.code == OutcomeCode::kBusy) return reply(Busy());
        Json document = ApplyJson("upload", options, report, page);
        // A dry run writes no audit entries, and its document has no audit_ids.
        if (!options.dryRun) {
          Json ids = Json::array();
          for (const ModuleReport& m : report.modules) {
            // Only modules marked written are audited. The first entry that cannot be written ends
            // the loop with 500 audit_failed instead of the document.
            if (!m.written) continue;
            const auto written = Audit(ModuleAuditEntry(c.name, "apply", m, page));
            if (!written) return reply(OutcomeResponse(500, "audit_failed"));
            ids.push_back(written->id);
          }
          document["audit_ids"] = ids;
        }
        // Otherwise the answer is 200 whatever the modules' outcomes, and failures are reported
        // inside the document.
        reply(JsonResponse(200, JsonLine(document)));
      });
  if (!started) reply(Busy());
}

}  // namespace nw::web
