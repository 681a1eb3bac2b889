// The access rules as one table: each row a request's facts and the answer it must get.
#include <gtest/gtest.h>

#include "access.h"
#include "login_throttle.h"
#include "routes.h"

namespace nw::web {
namespace {

// The Host and Origin that a browser sends to the loopback listener on port 8080.
constexpr const char* kHost = "127.0.0.1:8080";
constexpr const char* kOrigin = "http://127.0.0.1:8080";

// The policy is rebuilt for each row. Its extra origin stands in for an --allow-origin entry, and
// readOnly is the row's server mode.
AccessPolicy Policy(bool readOnly = false) {
  AccessPolicy p;
  p.hosts = HostsFor("127.0.0.1", 8080, false);
  p.origins = OriginsFor(p.hosts, false);
  p.origins.insert("https://console.example");
  p.readOnly = readOnly;
  return p;
}

// expected holds the HTTP status, a reason code and the role granted.
struct Case {
  const char* what;
  AccessFacts facts;
  bool readOnly;
  AccessDecision expected;
};

// By default the request is on the listener's own Host, carries no CSRF match and has an empty
// Origin, which is treated as no Origin header.
AccessFacts Facts(bool changes, Needs needs, Credential credential, Role role, bool csrf = false,
                  const char* host = kHost, const char* origin = "") {
  AccessFacts f;
  f.changesState = changes;
  f.host = host;
  f.origin = origin;
  f.needs = needs;
  f.credential = credential;
  f.role = role;
  f.csrfMatches = csrf;
  return f;
}

// The rows show the order of the checks: the Host is checked first, even for page files, then
// credentials, then the role. CSRF is required only of cookie sessions on requests that change
// state, even when they need only a viewer, and bearer tokens are exempt. A refused request is
// always granted Role::kNone.
const Case kCases[] = {
    {"page file without credentials",
     Facts(false, Needs::kNothing, Credential::kNone, Role::kNone),
     false,
     {200, "ok", Role::kNone}},
    {"page file from a rebinding name",
     Facts(false, Needs::kNothing, Credential::kNone, Role::kNone, false, "evil.example:8080"),
     false,
     {421, "wrong_host", Role::kNone}},
    {"no credentials on a read",
     Facts(false, Needs::kViewer, Credential::kNone, Role::kNone),
     false,
     {401, "unauthenticated", Role::kNone}},
    {"unknown bearer token",
     Facts(false, Needs::kViewer, Credential::kBearerInvalid, Role::kNone),
     false,
     {401, "bad_token", Role::kNone}},
    {"stale session cookie",
     Facts(false, Needs::kViewer, Credential::kCookieInvalid, Role::kNone),
     false,
     {401, "unauthenticated", Role::kNone}},
    {"viewer token reads",
     Facts(false, Needs::kViewer, Credential::kBearerValid, Role::kViewer),
     false,
     {200, "ok", Role::kViewer}},
    {"viewer token writes",
     Facts(true, Needs::kOperator, Credential::kBearerValid, Role::kViewer),
     false,
     {403, "forbidden", Role::kNone}},
    {"operator token writes without CSRF (a program)",
     Facts(true, Needs::kOperator, Credential::kBearerValid, Role::kOperator),
     false,
     {200, "ok", Role::kOperator}},
    {"operator session writes with CSRF",
     Facts(true, Needs::kOperator, Credential::kCookieValid, Role::kOperator, true),
     false,
     {200, "ok", Role::kOperator}},
    {"operator session writes without CSRF",
     Facts(true, Needs::kOperator, Credential::kCookieValid, Role::kOperator, false),
     false,
     {403, "csrf", Role::kNone}},
    {"session reads without CSRF (GET changes nothing)",
     Facts(false, Needs::kViewer, Credential::kCookieValid, Role::kViewer, false),
     false,
     {200, "ok", Role::kViewer}},
    {"viewer session POSTs a read-only search without CSRF",
     Facts(true, Needs::kViewer, Credential::kCookieValid, Role::kViewer, false),
     false,
     {403, "csrf", Role::kNone}},
    {"read-only server: operator token writes",
     Facts(true, Needs::kOperator, Credential::kBearerValid, Role::kOperator),
     true,
     {403, "read_only", Role::kNone}},
    {"read-only server: operator token reads as a viewer",
     Facts(false, Needs::kViewer, Credential::kBearerValid, Role::kOperator),
     true,
     {200, "ok", Role::kViewer}},
    {"foreign Origin with a valid session",
     Facts(true, Needs::kOperator, Credential::kCookieValid, Role::kOperator, true, kHost,
           "http://evil.example"),
     false,
     {403, "foreign_origin", Role::kNone}},
    {"own Origin",
     Facts(true, Needs::kOperator, Credential::kCookieValid, Role::kOperator, true, kHost, kOrigin),
     false,
     {200, "ok", Role::kOperator}},
    {"an origin allowed by --allow-origin",
     Facts(false, Needs::kViewer, Credential::kBearerValid, Role::kViewer, false, kHost,
           "https://console.example"),
     false,
     {200, "ok", Role::kViewer}},
    {"foreign Host with a valid token",
     Facts(false, Needs::kViewer, Credential::kBearerValid, Role::kOperator, false,
           "attacker.example"),
     false,
     {421, "wrong_host", Role::kNone}},
    {"localhost is the loopback listener's name too",
     Facts(false, Needs::kViewer, Credential::kBearerValid, Role::kViewer, false, "LOCALHOST:8080"),
     false,
     {200, "ok", Role::kViewer}},
    {"the port is part of the host",
     Facts(false, Needs::kViewer, Credential::kBearerValid, Role::kViewer, false, "127.0.0.1:8081"),
     false,
     {421, "wrong_host", Role::kNone}},
};

// Equality covers the status, the reason and the granted role, so a read-only server that hands an
// operator only viewer rights is checked too.
TEST(AccessDecision, Table) {
  for (const Case& c : kCases) {
    EXPECT_EQ(DecideAccess(c.facts, Policy(c.readOnly)), c.expected) << c.what;
  }
}

TEST(AccessDecision, ThrottledClientIsRefusedBeforeItsTokenIsLookedAt) {
  // An operator's valid token would pass on its own, so a 429 proves the throttle is checked
  // before the credential.
  AccessFacts f = Facts(false, Needs::kViewer, Credential::kBearerValid, Role::kOperator);
  f.throttled = true;
  EXPECT_EQ(DecideAccess(f, Policy()).status, 429);
}

TEST(LoginThrottle, FiveFailuresWithinAMinuteBlockUntilTheMinuteEnds) {
  LoginThrottle throttle;
  const auto t0 = LoginThrottle::Clock::time_point{} + std::chrono::hours(1);
  // Before each recorded failure the address is still allowed; the failures land one second apart,
  // starting at t0.
  for (int i = 0; i < LoginThrottle::kFailuresAllowed; ++i) {
    EXPECT_FALSE(throttle.Throttled("10.0.0.9", t0)) << i;
    throttle.Failed("10.0.0.9", t0 + std::chrono::seconds(i));
  }
  // Once the allowed number of failures is reached, the address is blocked within the minute.
  EXPECT_TRUE(throttle.Throttled("10.0.0.9", t0 + std::chrono::seconds(30)));
  // The count is kept per address, so a neighbouring address is unaffected.
  EXPECT_FALSE(throttle.Throttled("10.0.0.8", t0 + std::chrono::seconds(30)));
  // At 61 seconds, over a minute after the first failure, the block has lapsed even though the
  // last failure is newer than a minute.
  EXPECT_FALSE(throttle.Throttled("10.0.0.9", t0 + std::chrono::seconds(61)));
}

TEST(OriginText, Normalised) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://GW.example:443/", "https://gw.example"},
      {"http://10.0.0.1:8080/page", "http://10.0.0.1:8080"},
      {"ftp://gw.example", ""},
      {"https://user@gw.example", ""},
      {"gw.example", ""},
  };
  // The scheme and host are lowercased, the default port and any path are dropped, and other ports
  // are kept. Other schemes, user info or a missing scheme give an empty string.
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeOrigin(in), out) << in;
}

TEST(Routes, MatchParamsAndMethods) {
  std::vector<Route> routes = {
      {"GET", "/api/v1/modules/{mac}", Needs::kViewer, nullptr},
      {"PUT", "/api/v1/modules/{mac}", Needs::kOperator, nullptr},
      {"POST", "/api/v1/modules/{mac}/reset", Needs::kOperator, nullptr},
      {"GET", "/*", Needs::kNothing, nullptr},
  };
  // {mac} captures one whole path segment under the name "mac".
  auto m = MatchRoute(routes, "PUT", "/api/v1/modules/02:00:00:00:00:01");
  ASSERT_NE(m.route, nullptr);
  EXPECT_EQ(m.route->needs, Needs::kOperator);
  EXPECT_EQ(m.params["mac"], "02:00:00:00:00:01");
  m = MatchRoute(routes, "DELETE", "/api/v1/modules/x/reset");
  EXPECT_EQ(m.route, nullptr);
  // The path matched a route under another method, which pathKnown reports even when no route is
  // returned.
  EXPECT_TRUE(m.pathKnown);
  // An empty segment does not satisfy {mac}.
  m = MatchRoute(routes, "POST", "/api/v1/modules//reset");
  EXPECT_EQ(m.route, nullptr);
  // HEAD is served by the GET route, and "*" captures the rest of the path without its leading
  // slash.
  m = MatchRoute(routes, "HEAD", "/app.js");
  ASSERT_NE(m.route, nullptr);
  EXPECT_EQ(m.params["*"], "app.js");
}

}  // namespace
}  // namespace nw::web
