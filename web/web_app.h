// The web front end as one object: the routing table, the access check in front of every
// handler, and the handlers themselves (split by subject over the *_routes.cpp files).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "access.h"
#include "audit_log.h"
#include "browser_sessions.h"
#include "event_hub.h"
#include "event_queue.h"
#include "login_throttle.h"
#include "module_service.h"
#include "routes.h"
#include "row_events.h"
#include "token_store.h"

namespace nw::web {

class Watch;

struct AppConfig {
  AccessPolicy policy;
  bool tls = false;
  // Writes one line to the server's log (never a token, a cookie or a query string).
  std::function<void(const std::string&)> log;
  // Runs a task later on the server's thread (the search's row events wait on it).
  RunLater later;
};

class WebApp {
 public:
  WebApp(AppConfig config, TokenStore& tokens, AuditLog& audit, ModuleService& service,
         EventHub& events, Watch& watch);

  // Access check, then the route's handler; `reply` is called once.
  void Dispatch(const Request& request, Reply reply);

  const std::vector<Route>& routes() const { return routes_; }

 private:
  void AddLoginRoutes();
  void AddModuleRoutes();
  void AddFieldRoutes();
  void AddPlanRoutes();
  void AddAuditRoutes();
  void AddWatchRoutes();
  void AddPageRoutes();
  void Add(const char* method, const char* pattern, Needs needs, Handler handler);

  AccessFacts FactsOf(const Request& request, const Route& route, Caller& caller);
  // 409 naming the exchange that runs.
  Response Busy() const;
  // Writes the audit line; false (and the reason logged) when it could not be written.
  std::optional<AuditEntry> Audit(AuditEntry entry);
  Response LoginWith(const Request& request, const std::string& token, bool redirect);

  // handlers shared by several routes
  void SetModule(const Request& r, const Caller& c, const Reply& reply);
  void ResetModule(const Request& r, const Caller& c, const Reply& reply);
  void ApplyPlanBody(const Request& r, const Caller& c, const Reply& reply);
  void UndoEntry(const Request& r, const Caller& c, const Reply& reply);

  AppConfig config_;
  TokenStore& tokens_;
  AuditLog& audit_;
  ModuleService& service_;
  EventHub& events_;
  Watch& watch_;
  EventQueue searchEvents_;  // a search's events, in order, paced by the fastest stream's writes
  RowEvents rowEvents_;
  BrowserSessions sessions_;
  LoginThrottle throttle_;
  std::vector<Route> routes_;
};

// The HTTP status that goes with an operation's outcome: 200 completed, 504 no answer, 502 a
// module's refusal, 500 the host's own errors.
int StatusOf(const Outcome& outcome);
// The HTTP status of one module's write: 200 done, 504 no answer, 502 otherwise.
int ModuleStatusOf(const ModuleReport& module);

}  // namespace nw::web
