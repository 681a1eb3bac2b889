/*
 * Finds the route for a request's method and path. The path and each route pattern are split on
 * '/' into parts. A pattern part in braces captures the percent-decoded path part under its name,
 * and a "*" part captures the rest of the path. MatchRoute takes the first route whose pattern and
 * method both fit, and it notes when only the method differed, so that a caller can answer a wrong
 * method apart from an unknown path.
 */
#include "routes.h"

namespace nw::web {
namespace {

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  // Starting at 1 skips the leading '/'; a trailing '/' gives a final empty part, so "/a/" splits
  // into "a" and "".
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool Matches(const std::string& pattern, const std::vector<std::string>& path,
             std::map<std::string, std::string>& params) {
  const std::vector<std::string> want = Split(pattern);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "*") {
      std::string rest;
      // The remaining parts are joined again with '/', so a final "*" matches any number of parts;
      // with none left, its value is empty.
      for (std::size_t k = i; k < path.size(); ++k) rest += (k > i ? "/" : "") + path[k];
      params["*"] = rest;
      return true;
    }
    if (i >= path.size()) return false;
    if (want[i].size() > 2 && want[i].front() == '{' && want[i].back() == '}') {
      // An empty part never fills a {name}, so "/modules/" does not match "/modules/{mac}".
      if (path[i].empty()) return false;
      params[want[i].substr(1, want[i].size() - 2)] = PercentDecode(path[i], false);
    } else if (want[i] != path[i]) {
      return false;
    }
  }
  // Without a "*", the pattern must use up every part of the path.
  return want.size() == path.size();
}

}  // namespace

RouteMatch MatchRoute(const std::vector<Route>& routes, const std::string& method,
                      const std::string& path) {
  RouteMatch match;
  if (path.empty() || path[0] != '/') return match;
  const std::vector<std::string> parts = Split(path);
  for (const Route& r : routes) {
    std::map<std::string, std::string> params;
    if (!Matches(r.pattern, parts, params)) continue;
    // A HEAD request is served by the GET route.
    const bool sameMethod = r.method == method || (method == "HEAD" && r.method == "GET");
    if (sameMethod) {
      match.route = &r;
      match.params = std::move(params);
      return match;
    }
    // This only marks a path that fit under another method; a later route can still match in full
    // and be returned.
    match.pathKnown = true;
  }
  return match;
}

}  // namespace nw::web
