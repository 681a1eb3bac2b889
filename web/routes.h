// The routing table: method, path pattern ("/api/v1/modules/{mac}"), what the route needs, and
// its handler. Matching is plain string work, tested without a server.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "access.h"
#include "http_types.h"

namespace nw::web {

// Who is calling, once access was granted.
struct Caller {
  std::string name;  // the token's name ("" for the page's files)
  Role role = Role::kNone;
};

using Reply = std::function<void(Response)>;
using Handler = std::function<void(const Request&, const Caller&, Reply)>;

struct Route {
  std::string method;
  std::string pattern;  // literal parts and {name} parts; a final "*" takes the rest
  Needs needs = Needs::kViewer;
  Handler handler;
};

struct RouteMatch {
  const Route* route = nullptr;  // nothing: see pathKnown
  bool pathKnown = false;        // the path matched under another method (405)
  std::map<std::string, std::string> params;
};

RouteMatch MatchRoute(const std::vector<Route>& routes, const std::string& method,
                      const std::string& path);

}  // namespace nw::web
