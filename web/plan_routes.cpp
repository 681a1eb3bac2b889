// Plans (with a dry run for the diff) and the backup download.
#include "report_adapter.h"
#include "web_app.h"

namespace nw::web {
namespace {

std::string Dump(const Json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Flag(const Request& r, const char* name) {
  const auto it = r.query.find(name);
  return it != r.query.end() && (it->second == "1" || it->second == "true");
}

}  // namespace

void WebApp::AddPlanRoutes() {
  // A dry run changes nothing, but it runs an exchange like any plan: it needs an operator too,
  // since it is the first half of an apply. Viewers see the same through a backup.
  Add("POST", "/api/v1/plans", Needs::kOperator,
      [this](const Request& r, const Caller& c, Reply reply) {
        ApplyPlanBody(r, c, std::move(reply));
      });

  Add("GET", "/api/v1/backup", Needs::kViewer,
      [this](const Request& r, const Caller&, Reply reply) {
        const auto format = r.query.find("format");
        const bool csv = format != r.query.end() && format->second == "csv";
        if (format != r.query.end() && format->second != "csv" && format->second != "json") {
          return reply(OutcomeResponse(400, "bad_format"));
        }
        const CodePage page = service_.codePage();
        const bool started =
            service_.Backup([csv, page, reply](SearchEnd found, ApplyResult reads) {
              std::size_t read = 0;
              for (const ModuleReport& m : reads.modules) read += m.before ? 1 : 0;
              if (read == 0) {
                return reply(OutcomeResponse(found.modules.empty() ? 504 : 502,
                                             found.modules.empty() ? "no_answer" : "failed"));
              }
              Response file;
              file.contentType = csv ? "text/csv; charset=utf-8" : "application/json";
              file.body = BackupText(reads, csv, page);
              file.headers.emplace_back("Content-Disposition",
                                        std::string("attachment; filename=\"nodewright-backup.") +
                                            (csv ? "csv" : "json") + "\"");
              file.headers.emplace_back("X-Modules-Read", std::to_string(read));
              file.headers.emplace_back("X-Modules-Found", std::to_string(reads.modules.size()));
              reply(std::move(file));
            });
        if (!started) reply(Busy());
      });
}

void WebApp::ApplyPlanBody(const Request& r, const Caller& c, Reply reply) {
  const CodePage page = service_.codePage();
  PlanBody body = ReadPlanBody(r.body, r.contentType, page);
  if (!body.plan) {
    return reply(JsonResponse(400, Dump(Json{{"outcome", "bad_plan"}, {"errors", body.errors}})));
  }
  const ApplyOptions options{Flag(r, "dry_run"), Flag(r, "reset")};
  const bool started = service_.Apply(
      "apply", std::move(*body.plan), options,
      [this, page](const ModuleReport& m) {
        events_.Publish("module", Dump(ModuleReportJson(m, page)));
      },
      [this, c, page, options, reply](ApplyResult result) {
        Json document = ApplyDocument(result, options.dryRun, options.reset, page);
        if (!options.dryRun) {
          Json ids = Json::array();
          for (std::size_t i = 0; i < result.modules.size(); ++i) {
            const ModuleReport& m = result.modules[i];
            if (!m.written) continue;
            AuditEntry entry;
            entry.token = c.name;
            entry.operation = "apply";
            entry.module = FormatMacText(m.mac);
            entry.changes = document["modules"][i]["changes"];
            if (m.before) entry.before = BlockHex(*m.before);
            entry.outcome = ApplyOutcomeCode(m.outcome);
            const auto written = Audit(entry);
            if (!written) return reply(OutcomeResponse(500, "audit_failed"));
            ids.push_back(written->id);
          }
          document["audit_ids"] = ids;
        }
        reply(JsonResponse(200, Dump(document)));
      });
  if (!started) reply(Busy());
}

}  // namespace nw::web
