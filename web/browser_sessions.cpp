/*
 * Keeps browser sessions in a map keyed by Key(id), the SaltedHash of the random cookie id, so the
 * map itself holds no cookie values. Open purges expired entries, and at kMostSessions evicts the
 * one that expires soonest before adding a new one. Find and Close look the id up through the same
 * Key. The two header builders are static and touch no state.
 */
#include "browser_sessions.h"

#include "secrets.h"

namespace nw::web {
namespace {

std::string Key(const std::string& id) { return SaltedHash("", id); }

}  // namespace

std::string BrowserSessions::Open(const std::string& tokenName, Role role, Clock::time_point now) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    // Erase returns the following iterator, so the loop advances only past entries it keeps.
    it = it->second.expires <= now ? sessions_.erase(it) : std::next(it);
  }
  if (sessions_.size() >= kMostSessions) {  // the one closest to its end makes room
    auto oldest = sessions_.begin();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
      if (it->second.expires < oldest->second.expires) oldest = it;
    }
    sessions_.erase(oldest);
  }
  std::string id = RandomHex(32);
  sessions_[Key(id)] = {tokenName, role, RandomHex(32), now + kLifetime};
  return id;
}

std::optional<BrowserSession> BrowserSessions::Find(const std::string& id,
                                                    Clock::time_point now) const {
  if (id.empty()) return std::nullopt;
  const auto it = sessions_.find(Key(id));
  // An entry past its time is not returned, but it stays in the map until the next Open purges it.
  if (it == sessions_.end() || it->second.expires <= now) return std::nullopt;
  return it->second;
}

void BrowserSessions::Close(const std::string& id) { sessions_.erase(Key(id)); }

std::string BrowserSessions::CookieHeader(const std::string& id, bool tls) {
  return std::string(kCookieName) + "=" + id + "; HttpOnly; SameSite=Strict; Path=/" +
         (tls ? "; Secure" : "");
}

std::string BrowserSessions::ExpiredCookieHeader(bool tls) {
  return std::string(kCookieName) + "=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0" +
         (tls ? "; Secure" : "");
}

}  // namespace nw::web
