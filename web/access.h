// Who may do what: one pure function from the facts of a request to a decision, so every rule
// can be checked as a table. The server gathers the facts (the token or cookie looked up, the
// CSRF token compared); nothing here touches a socket or a file.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace nw::web {

enum class Role { kNone, kViewer, kOperator };

const char* RoleName(Role role);
// "viewer" or "operator"; kNone for anything else.
Role RoleFromName(std::string_view name);

// What a route needs.
enum class Needs {
  kNothing,   // the page's files and the log-in: anyone who reached the right host
  kViewer,    // reads: search, read, backup, audit, events
  kOperator,  // changes: set, reset, apply, undo, watch
};

// How the request proved who it is, as the server found it.
enum class Credential {
  kNone,
  kBearerValid,    // Authorization: Bearer with a token that matched
  kBearerInvalid,  // a bearer token that matched none
  kCookieValid,    // a session cookie of a live session
  kCookieInvalid,  // a session cookie that names no live session
};

struct AccessFacts {
  bool changesState = false;  // any method but GET and HEAD
  std::string host;           // the Host header
  std::string origin;         // empty when the request sent none
  Needs needs = Needs::kViewer;
  Credential credential = Credential::kNone;
  Role role = Role::kNone;   // the token's or the session's role
  bool csrfMatches = false;  // the X-CSRF-Token header equals the session's
  bool throttled = false;    // the client failed to log in too often lately
};

struct AccessPolicy {
  std::set<std::string> hosts;    // Host values accepted ("127.0.0.1:8080", "localhost:8080")
  std::set<std::string> origins;  // Origin values accepted ("http://127.0.0.1:8080")
  bool readOnly = false;          // everyone is a viewer
};

struct AccessDecision {
  int status = 200;                 // 200: go ahead; otherwise the answer to send
  std::string_view outcome = "ok";  // the stable code the answer carries (compared by content)
  Role role = Role::kNone;          // the role the request acts with
  bool operator==(const AccessDecision&) const = default;
};

AccessDecision DecideAccess(const AccessFacts& facts, const AccessPolicy& policy);

// Host values for a listen address: "ADDR:PORT", and for loopback also "localhost:PORT"; the port
// left out when it is the scheme's default.
std::set<std::string> HostsFor(const std::string& address, unsigned port, bool tls);
// The origins a browser sends for those hosts.
std::set<std::string> OriginsFor(const std::set<std::string>& hosts, bool tls);
// "https://gw.example:8443/" -> "https://gw.example:8443"; empty when it is not an http(s) URL.
std::string NormalizeOrigin(std::string_view url);
// "gw.example:8443" from "https://gw.example:8443"; the default port stays out.
std::string HostOfOrigin(std::string_view origin);

}  // namespace nw::web
