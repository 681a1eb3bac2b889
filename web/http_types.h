// A request and an answer as the handlers and the access rules see them: plain values, no
// networking library, so both can be tested and fuzzed without a socket.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nw::web {

struct Request {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> params;  // taken from the route's {name} parts
  std::string host;                           // the Host header
  std::string origin;                         // the Origin header, empty when not sent
  std::string authorization;
  std::string cookie;
  std::string csrf;  // the X-CSRF-Token header
  std::string contentType;
  std::string body;
  std::string peer;  // the client's address, for the log-in throttle
};

struct Response {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool eventStream = false;  // the connection becomes a server-sent event stream
};

// "a=1&b=x%20y" as a map; a key given twice keeps its last value.
std::map<std::string, std::string> ParseQuery(const std::string& query);
// %XX escapes decoded; '+' is a space in query strings and forms, itself in paths.
std::string PercentDecode(const std::string& text, bool plusIsSpace = true);
// The value of one cookie in a Cookie header, empty when it is not there.
std::string CookieValue(const std::string& header, const std::string& name);

Response JsonResponse(int status, std::string body);
// {"outcome": code} with the given status; `extra` is inserted as more members ("k":v,...).
Response OutcomeResponse(int status, const std::string& code, const std::string& extra = "");

}  // namespace nw::web
