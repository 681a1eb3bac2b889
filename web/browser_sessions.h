// Browser sessions: a random id in an HttpOnly cookie, and a CSRF token the page sends back in a
// header with every change. Kept in memory: a restart logs everyone out.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "access.h"

namespace nw::web {

struct BrowserSession {
  std::string tokenName;  // the token the session was opened with, for the audit log
  Role role = Role::kNone;
  std::string csrf;
  std::chrono::steady_clock::time_point expires;
};

class BrowserSessions {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::hours kLifetime{12};
  static constexpr std::size_t kMostSessions = 1000;
  static constexpr const char* kCookieName = "nw_session";

  // The new session's id (the cookie's value).
  std::string Open(const std::string& tokenName, Role role, Clock::time_point now);
  std::optional<BrowserSession> Find(const std::string& id, Clock::time_point now) const;
  void Close(const std::string& id);

  // "nw_session=ID; HttpOnly; SameSite=Strict; Path=/" (and "; Secure" under TLS).
  static std::string CookieHeader(const std::string& id, bool tls);
  static std::string ExpiredCookieHeader(bool tls);

 private:
  std::map<std::string, BrowserSession> sessions_;  // by the id's hash
};

}  // namespace nw::web
