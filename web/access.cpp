#include "access.h"

#include <algorithm>
#include <cctype>

namespace nw::web {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool IsLoopback(const std::string& address) {
  // The "127." prefix covers the whole 127/8 range, while "::1" must match exactly.
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

std::string Bracketed(const std::string& address) {
  // Any colon is taken as IPv6 and gets brackets; "::1" on port 8080 becomes "[::1]:8080".
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

AccessDecision Deny(int status, const char* outcome) { return {status, outcome, Role::kNone}; }

}  // namespace

const char* RoleName(Role role) {
  switch (role) {
    case Role::kViewer:
      return "viewer";
    case Role::kOperator:
      return "operator";
    case Role::kNone:
      break;
  }
  return "none";
}

Role RoleFromName(std::string_view name) {
  if (name == "viewer") return Role::kViewer;
  if (name == "operator") return Role::kOperator;
  return Role::kNone;
}

AccessDecision DecideAccess(const AccessFacts& f, const AccessPolicy& policy) {
  // DNS rebinding: a page of another site that resolves its own name to us sends its own Host.
  if (policy.hosts.count(Lower(f.host)) == 0) return Deny(421, "wrong_host");
  // A request with no Origin passes. One that has an Origin must match a set entry exactly after
  // lowercasing.
  if (!f.origin.empty() && policy.origins.count(Lower(f.origin)) == 0) {
    return Deny(403, "foreign_origin");
  }
  if (f.needs == Needs::kNothing) return {200, "ok", Role::kNone};
  // Throttling is checked before the credential, so a throttled client gets 429 even with a valid
  // token.
  if (f.throttled) return Deny(429, "throttled");
  const bool bearer =
      f.credential == Credential::kBearerValid || f.credential == Credential::kBearerInvalid;
  if (f.credential != Credential::kBearerValid && f.credential != Credential::kCookieValid) {
    // No credential and an invalid cookie both report unauthenticated; only bearer tokens get
    // bad_token.
    return Deny(401, bearer ? "bad_token" : "unauthenticated");
  }
  Role role = f.role;
  // The downgrade happens before the role checks. Under readOnly, any operator route answers
  // read_only, whatever the caller's role.
  if (policy.readOnly && role == Role::kOperator) role = Role::kViewer;
  if (role == Role::kNone) return Deny(403, "forbidden");
  if (f.needs == Needs::kOperator && role != Role::kOperator) {
    return Deny(403, policy.readOnly ? "read_only" : "forbidden");
  }
  // A browser session proves with the CSRF token that the page itself sent the change.
  if (f.changesState && f.credential == Credential::kCookieValid && !f.csrfMatches) {
    return Deny(403, "csrf");
  }
  return {200, "ok", role};
}

std::set<std::string> HostsFor(const std::string& address, unsigned port, bool tls) {
  const bool defaultPort = port == (tls ? 443u : 80u);
  const auto with = [&](const std::string& name) {
    return defaultPort ? name : name + ":" + std::to_string(port);
  };
  std::set<std::string> hosts = {Lower(with(Bracketed(address)))};
  if (IsLoopback(address)) {
    hosts.insert(with("localhost"));
    hosts.insert(with("127.0.0.1"));
  }
  return hosts;
}

std::set<std::string> OriginsFor(const std::set<std::string>& hosts, bool tls) {
  std::set<std::string> origins;
  for (const std::string& h : hosts) origins.insert((tls ? "https://" : "http://") + h);
  return origins;
}

std::string NormalizeOrigin(std::string_view url) {
  std::string text = Lower(url);
  std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos) return "";
  const std::string scheme = text.substr(0, schemeEnd);
  if (scheme != "http" && scheme != "https") return "";
  const std::size_t hostStart = schemeEnd + 3;
  std::size_t hostEnd = text.find('/', hostStart);
  if (hostEnd == std::string::npos) hostEnd = text.size();
  std::string host = text.substr(hostStart, hostEnd - hostStart);
  // User info, a query, a fragment or a space in the host part makes the URL invalid.
  if (host.empty() || host.find_first_of("@?# ") != std::string::npos) return "";
  const std::string defaultPort = scheme == "https" ? ":443" : ":80";
  if (host.size() > defaultPort.size() &&
      host.compare(host.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0) {
    host.resize(host.size() - defaultPort.size());
  }
  return scheme + "://" + host;
}

std::string HostOfOrigin(std::string_view origin) {
  const std::string normal = NormalizeOrigin(origin);
  const std::size_t at = normal.find("://");
  // Empty whenever NormalizeOrigin rejects the input.
  return at == std::string::npos ? "" : normal.substr(at + 3);
}

}  // namespace nw::web
