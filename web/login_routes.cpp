// Log-in (a token traded for a session cookie), log-out, the session's facts, and the page files.
#include "http_types.h"
#include "page_files.h"
#include "web_app.h"

namespace nw::web {

// The throttle is checked before the token, so a throttled address gets 429 and its token is not
// looked at. An empty or unknown token counts as one failure for r.peer. A match clears the peer's
// record and opens a session with the token's name and role.
Response WebApp::LoginWith(const Request& r, const std::string& token, bool redirect) {
  const auto now = LoginThrottle::Clock::now();
  if (throttle_.Throttled(r.peer, now)) return OutcomeResponse(429, "throttled");
  const auto match = token.empty() ? std::nullopt : tokens_.Match(token);
  if (!match) {
    throttle_.Failed(r.peer, now);
    return OutcomeResponse(401, "bad_token");
  }
  throttle_.Succeeded(r.peer);
  const std::string id = sessions_.Open(match->name, match->role, now);
  // The body stays this outcome JSON even when the status is changed to 303 below.
  Response response = OutcomeResponse(200, "ok");
  if (redirect) {  // the token leaves the address bar: the browser goes on to "/"
    response.status = 303;
    response.headers.emplace_back("Location", "/");
  }
  // The session cookie is sent with both the 303 and the 200 answer, built with config_.tls.
  response.headers.emplace_back("Set-Cookie", BrowserSessions::CookieHeader(id, config_.tls));
  return response;
}

void WebApp::AddLoginRoutes() {
  Add("GET", "/login", Needs::kNothing,
      [this](const Request& r, const Caller&, const Reply& reply) {
        const auto it = r.query.find("token");
        // A missing token parameter becomes an empty token, which fails and is counted by the
        // throttle.
        reply(LoginWith(r, it == r.query.end() ? "" : it->second, true));
      });
  // The page's log-in form sends {"token": "..."}; a plain HTML form sends token=...
  Add("POST", "/login", Needs::kNothing,
      [this](const Request& r, const Caller&, const Reply& reply) {
        // Matched as a substring, so a charset suffix on the content type still selects the form
        // path, which answers with a redirect.
        if (r.contentType.find("application/x-www-form-urlencoded") != std::string::npos) {
          const auto fields = ParseQuery(r.body);
          const auto it = fields.find("token");
          return reply(LoginWith(r, it == fields.end() ? "" : it->second, true));
        }
        // Parsed without exceptions: malformed JSON, a non-object or a non-string token all become
        // an empty token and a counted failure. These are answered with JSON, not a redirect.
        const auto body = nlohmann::json::parse(r.body, nullptr, false);
        const bool given = body.is_object() && body.contains("token") && body["token"].is_string();
        reply(LoginWith(r, given ? body["token"].get<std::string>() : "", false));
      });
  Add("POST", "/logout", Needs::kViewer,
      [this](const Request& r, const Caller&, const Reply& reply) {
        // Closes whatever session the cookie names. It always answers ok and sends an expiring
        // cookie.
        sessions_.Close(CookieValue(r.cookie, BrowserSessions::kCookieName));
        Response response = OutcomeResponse(200, "ok");
        response.headers.emplace_back("Set-Cookie",
                                      BrowserSessions::ExpiredCookieHeader(config_.tls));
        reply(response);
      });
  Add("GET", "/api/v1/session", Needs::kViewer,
      [this](const Request& r, const Caller& c, const Reply& reply) {
        // code_page reports 936 for GBK and 1252 for any other code page.
        nlohmann::ordered_json s = {
            {"outcome", "ok"},
            {"name", c.name},
            {"role", RoleName(c.role)},
            {"read_only", config_.policy.readOnly},
            {"adapter", service_.adapterDescription()},
            {"running", service_.running()},
            {"code_page", service_.codePage() == CodePage::kGbk ? 936 : 1252}};
        const auto session = sessions_.Find(CookieValue(r.cookie, BrowserSessions::kCookieName),
                                            LoginThrottle::Clock::now());
        // The CSRF token is returned only when the cookie names a live session and no
        // Authorization header was sent.
        if (session && r.authorization.empty()) s["csrf"] = session->csrf;
        reply(JsonResponse(200, s.dump()));
      });
}

void WebApp::AddPageRoutes() {
  Add("GET", "/*", Needs::kNothing, [](const Request& r, const Caller&, const Reply& reply) {
    // "/" serves "/index.html", and any other path is looked up as given. A path the page lacks
    // gets a JSON 404.
    const PageFile* file = FindPageFile(r.path == "/" ? "/index.html" : r.path);
    if (file == nullptr) return reply(OutcomeResponse(404, "not_found"));
    Response response;
    response.contentType = std::string(file->contentType);
    response.body = std::string(file->body);
    // no-cache makes the browser revalidate its stored copy before each use.
    response.headers.emplace_back("Cache-Control", "no-cache");
    reply(std::move(response));
  });
}

}  // namespace nw::web
