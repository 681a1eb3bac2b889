/*
 * Routes each request to a registered handler once the caller is known and allowed. Dispatch finds
 * the route, FactsOf builds AccessFacts from a Bearer token or the session cookie, DecideAccess
 * rules on them, and the handler replies through a wrapper that logs method, path, status and
 * caller. The login throttle and browser sessions are shared by all requests.
 */
#include "web_app.h"

#include "secrets.h"

namespace nw::web {
namespace {

constexpr std::string_view kBearer = "Bearer ";

// Any method other than GET and HEAD counts as changing state, OPTIONS and unknown methods
// included.
bool ChangesState(const std::string& method) { return method != "GET" && method != "HEAD"; }

}  // namespace

int StatusOf(const Outcome& outcome) {
  switch (outcome.code) {
    case OutcomeCode::kCompleted:
      return 200;
    case OutcomeCode::kNoAnswer:
      return 504;
    case OutcomeCode::kFailed:
    case OutcomeCode::kAborted:
      return 502;
    case OutcomeCode::kBusy:
      return 409;
    case OutcomeCode::kRefused:
      return 400;
    default:
      return 500;
  }
}

int ModuleStatusOf(const ModuleReport& module) {
  if (IsSuccess(module.outcome)) return 200;
  return module.outcome == ApplyOutcome::kNoAnswer ? 504 : 502;
}

WebApp::WebApp(AppConfig config, TokenStore& tokens, AuditLog& audit, ModuleService& service,
               EventHub& events, Watch& watch)
    : config_(std::move(config)),
      tokens_(tokens),
      audit_(audit),
      service_(service),
      events_(events),
      watch_(watch),
      searchEvents_(events, config_.later),
      rowEvents_(searchEvents_, config_.later) {
  AddLoginRoutes();
  AddModuleRoutes();
  AddFieldRoutes();
  AddPlanRoutes();
  AddAuditRoutes();
  AddWatchRoutes();
  AddPageRoutes();  // last: its pattern takes every other path
}

void WebApp::Add(const char* method, const char* pattern, Needs needs, Handler handler) {
  routes_.push_back({method, pattern, needs, std::move(handler)});
}

AccessFacts WebApp::FactsOf(const Request& r, const Route& route, Caller& caller) {
  const auto now = LoginThrottle::Clock::now();
  AccessFacts f;
  f.changesState = ChangesState(r.method);
  f.host = r.host;
  f.origin = r.origin;
  f.needs = route.needs;
  f.throttled = throttle_.Throttled(r.peer, now);
  // rfind at position 0 only tests the prefix; a Bearer header is used whenever present, and the
  // cookie is then not looked at.
  if (r.authorization.rfind(kBearer, 0) == 0) {
    // While the peer is throttled the token is not compared at all, so even a right one counts as
    // invalid.
    const auto match =
        f.throttled ? std::nullopt : tokens_.Match(r.authorization.substr(kBearer.size()));
    f.credential = match ? Credential::kBearerValid : Credential::kBearerInvalid;
    if (match) {
      caller = {match->name, match->role};
      f.role = match->role;
    } else if (route.needs != Needs::kNothing && !f.throttled) {
      throttle_.Failed(r.peer, now);
    }
    return f;
  }
  const std::string id = CookieValue(r.cookie, BrowserSessions::kCookieName);
  // Without a session cookie the credential and role keep the defaults AccessFacts gives them.
  if (id.empty()) return f;
  const auto session = sessions_.Find(id, now);
  f.credential = session ? Credential::kCookieValid : Credential::kCookieInvalid;
  if (session) {
    caller = {session->tokenName, session->role};
    f.role = session->role;
    // The CSRF value is compared only when the request sends one; an empty header never matches.
    f.csrfMatches = !r.csrf.empty() && SameSecret(r.csrf, session->csrf);
  }
  return f;
}

void WebApp::Dispatch(const Request& request, Reply reply) {
  const RouteMatch match = MatchRoute(routes_, request.method, request.path);
  // method and path are copied and reply moved into the lambda, since the handler may call it
  // after Dispatch returns.
  const auto logged = [this, method = request.method, path = request.path,
                       reply = std::move(reply)](const Caller& caller, Response response) {
    if (config_.log) {
      config_.log(method + " " + path + " " + std::to_string(response.status) +
                  (caller.name.empty() ? "" : " by " + caller.name));
    }
    reply(std::move(response));
  };
  if (match.route == nullptr) {
    // pathKnown separates a path that exists under another method (405) from an unknown one (404).
    return logged({}, match.pathKnown ? OutcomeResponse(405, "method_not_allowed")
                                      : OutcomeResponse(404, "not_found"));
  }
  Caller caller;
  const AccessFacts facts = FactsOf(request, *match.route, caller);
  const AccessDecision decision = DecideAccess(facts, config_.policy);
  if (decision.status != 200)
    return logged(caller, OutcomeResponse(decision.status, std::string(decision.outcome)));
  // The role DecideAccess grants replaces the one from the credential before the handler sees the
  // caller.
  caller.role = decision.role;
  // The request is copied so the route's path parameters can be added without changing the
  // caller's request.
  Request routed = request;
  routed.params = match.params;
  match.route->handler(
      routed, caller, [logged, caller](Response response) { logged(caller, std::move(response)); });
}

Response WebApp::Busy() const {
  // The worker's own call, or else the watch's round that holds the segment.
  const std::string running = service_.running().empty() ? "watch" : service_.running();
  return OutcomeResponse(409, "busy", "\"running\":\"" + running + "\"");
}

std::optional<AuditEntry> WebApp::Audit(AuditEntry entry) {
  std::string why;
  auto written = audit_.Append(std::move(entry), why);
  // A failed append is only logged; the caller gets nothing and no event goes out.
  if (!written) {
    if (config_.log) config_.log("audit log: " + why);
    return std::nullopt;
  }
  // The replace error handler swaps invalid UTF-8 for the replacement character instead of
  // throwing from dump.
  events_.Publish("audit", AuditLog::ToJson(*written).dump(
                               -1, ' ', false, nlohmann::json::error_handler_t::replace));
  return written;
}

}  // namespace nw::web
