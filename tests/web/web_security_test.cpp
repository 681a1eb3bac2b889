// The server's defences against hostile or careless clients, as a table of requests against a
// running nodewright-web on loopback, plus the start-up refusals, the connection limits and the
// logs that must never hold a secret.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "free_port.h"
#include "http_client.h"
#include "protocol/module_fields.h"
#include "support/temp_dir.h"
#include "text/text_catalogue.h"

namespace nw::webtest {
namespace {

using itest::HelperProcess;
using itest::RunProgram;

// Drops trailing newlines, then returns what follows the last remaining newline, so
// "added\nnwt_x\n" gives "nwt_x". With no newline left, rfind gives npos, npos + 1 wraps to 0, and
// the whole text comes back.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') + 1);
}

// Each test gets its own state directory, a viewer and an operator token, and a fresh server. The
// cases below depend on its settings: a 50 ms module timeout, a 400 ms request timeout and a
// 4096-byte body limit.
class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tokens are added before the server starts, so the state directory already holds them
    // when the server reads it.
    viewer_ = AddToken("viewer1", "viewer");
    operator_ = AddToken("op1", "operator");
    // An empty token means the add command's last line did not start with nwt_. Every case that
    // uses it would then test nothing.
    ASSERT_FALSE(viewer_.empty());
    ASSERT_FALSE(operator_.empty());
    // Port 0 lets the system choose the listening port. The device and local ports come from
    // FreePort and no module listens there, so every exchange with a module goes unanswered.
    server_ = std::make_unique<HelperProcess>(
        std::vector<std::string>{NW_WEB_PATH, "--listen", "127.0.0.1:0", "--state-dir",
                                 state_.dir(), "--adapter", "lo", "--device-port",
                                 std::to_string(itest::FreePort()), "--local-port",
                                 std::to_string(itest::FreePort()), "--timeout-ms", "50",
                                 "--request-timeout-ms", "400", "--body-limit", "4096"},
        true);
    const std::string& first = server_->firstLine();
    // rfind from position 0 is a starts-with test on the server's first output line.
    ASSERT_EQ(first.rfind("OK url=http://127.0.0.1:", 0), 0u) << first;
    port_ = static_cast<unsigned>(std::stoul(first.substr(first.find("127.0.0.1:") + 10)));
  }

  // Runs the token add subcommand against this test's state directory. It returns the printed
  // token, or an empty string when the last line is not a token, which SetUp's checks catch.
  std::string AddToken(const std::string& name, const std::string& role) {
    const auto r = RunProgram(
        {NW_WEB_PATH, "token", "add", name, "--role", role, "--state-dir", state_.dir()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string token = LastLine(r.out);
    return token.rfind("nwt_", 0) == 0 ? token : "";
  }

  // A browser session: the cookie and the CSRF token the page would hold.
  void LogIn() {
    // Logs in the way the page does, posting the operator token in a JSON body.
    const HttpAnswer login =
        Exchange(port_, RequestText("POST", "/login", port_, "Content-Type: application/json\r\n",
                                    "{\"token\":\"" + operator_ + "\"}"));
    ASSERT_EQ(login.status, 200) << login.body;
    // at() throws when the answer has no set-cookie header, so a missing cookie fails the test
    // instead of yielding an empty string.
    const std::string set = login.headers.at("set-cookie");
    EXPECT_NE(set.find("HttpOnly"), std::string::npos);
    EXPECT_NE(set.find("SameSite=Strict"), std::string::npos);
    // Keeps only the name=value part before the first ';', which is what a Cookie header sends
    // back.
    cookie_ = set.substr(0, set.find(';'));
    const HttpAnswer session = Exchange(
        port_, RequestText("GET", "/api/v1/session", port_, "Cookie: " + cookie_ + "\r\n"));
    ASSERT_EQ(session.status, 200) << session.body;
    const std::size_t at = session.body.find("\"csrf\":\"");
    ASSERT_NE(at, std::string::npos) << session.body;
    // Cuts the CSRF token out of the body as text: the 64 characters after the 8-character
    // "\"csrf\":\"". The wrong-CSRF case below uses 64 characters too.
    csrf_ = session.body.substr(at + 8, 64);
  }

  // Ends in CRLF so the line can be joined with other header lines.
  std::string Bearer(const std::string& token) { return "Authorization: Bearer " + token + "\r\n"; }

  test::TempDir state_;
  std::string viewer_, operator_, cookie_, csrf_;
  std::unique_ptr<HelperProcess> server_;
  unsigned port_ = 0;
};

// Every case runs against one server and one login. Only the status is compared, and the body is
// printed when it differs.
TEST_F(WebServer, RequestsAnsweredByTheRules) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const std::string json = "Content-Type: application/json\r\n";
  const std::string setBody = "{\"name\":\"x\"}";
  const std::string mac = "/api/v1/modules/02:00:00:00:00:01";
  const std::string cookie = "Cookie: " + cookie_ + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  // The body case sends 5000 bytes against the 4096-byte limit. The header case sends a header of
  // more than 9000 bytes. The foreign Host request is written out by hand so that its Host line is
  // the only one. The watch cases cover both roles and the 30 s lower bound.
  const Case cases[] = {
      {"the page needs no token", RequestText("GET", "/", port_), 200},
      {"no token", RequestText("GET", "/api/v1/audit", port_), 401},
      {"the fields without a token", RequestText("GET", "/api/v1/fields", port_), 401},
      {"a wrong token", RequestText("GET", "/api/v1/audit", port_, Bearer("nwt_0000")), 401},
      {"viewer reads", RequestText("GET", "/api/v1/audit", port_, Bearer(viewer_)), 200},
      {"viewer writes", RequestText("PUT", mac, port_, Bearer(viewer_) + json, setBody), 403},
      {"viewer resets", RequestText("POST", mac + "/reset", port_, Bearer(viewer_)), 403},
      {"viewer undoes", RequestText("POST", "/api/v1/audit/1/undo", port_, Bearer(viewer_)), 403},
      {"viewer turns watch on",
       RequestText("PUT", "/api/v1/watch", port_, Bearer(viewer_) + json, "{\"interval_s\":60}"),
       403},
      {"session write without CSRF", RequestText("PUT", mac, port_, cookie + json, setBody), 403},
      {"session write with a wrong CSRF",
       RequestText("PUT", mac, port_,
                   cookie + json + "X-CSRF-Token: " + std::string(64, 'a') + "\r\n", setBody),
       403},
      {"session watch with its CSRF",
       RequestText("PUT", "/api/v1/watch", port_, cookie + json + "X-CSRF-Token: " + csrf_ + "\r\n",
                   "{\"interval_s\":0}"),
       200},
      {"watch faster than 30 s",
       RequestText("PUT", "/api/v1/watch", port_, Bearer(operator_) + json, "{\"interval_s\":5}"),
       400},
      {"foreign Origin",
       RequestText("GET", "/api/v1/audit", port_,
                   Bearer(operator_) + "Origin: http://evil.example\r\n"),
       403},
      {"own Origin",
       RequestText(
           "GET", "/api/v1/audit", port_,
           Bearer(operator_) + "Origin: http://127.0.0.1:" + std::to_string(port_) + "\r\n"),
       200},
      {"foreign Host",
       "GET /api/v1/audit HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n" +
           Bearer(operator_) + "\r\n",
       421},
      {"body over the limit",
       RequestText("POST", "/api/v1/plans", port_, Bearer(operator_) + json,
                   std::string(5000, '[')),
       413},
      {"headers over the limit",
       RequestText("GET", "/", port_, "X-Filler: " + std::string(9000, 'x') + "\r\n"), 431},
      {"a bad MAC", RequestText("GET", "/api/v1/modules/zz", port_, Bearer(operator_)), 400},
      {"a plan that does not read",
       RequestText("POST", "/api/v1/plans?dry_run=1", port_, Bearer(operator_) + json,
                   "[{\"mac\":1"),
       400},
      {"a plan whose number overflows every type",
       RequestText("POST", "/api/v1/plans?dry_run=1", port_, Bearer(operator_) + json,
                   "[{\"mac\":\"02:00:00:00:00:01\",\"port\":4444444444444e4444444444444}]"),
       400},
      {"set with keys that are not plan keys",
       RequestText("PUT", mac, port_, Bearer(operator_) + json, "{\"colour\":\"red\"}"), 400},
      {"an unknown path", RequestText("GET", "/api/v1/nothing", port_, Bearer(operator_)), 404},
      {"a wrong method", RequestText("DELETE", mac, port_, Bearer(operator_)), 405},
      {"not HTTP", "HELLO\r\n\r\n", 400},
  };
  // Each request is exchanged in table order, so an earlier case's effect on the server, such as
  // its one wrong token, is still there for later ones.
  for (const Case& c : cases) {
    const HttpAnswer a = Exchange(port_, c.request);
    EXPECT_EQ(a.status, c.status) << c.what << "\n" << a.body;
  }
}

// The page builds its form from this document: every field of the table, in its order, with the
// kind the page checks it by and the window's label in both languages.
TEST_F(WebServer, FieldsDescribeTheFieldTable) {
  const HttpAnswer a =
      Exchange(port_, RequestText("GET", "/api/v1/fields", port_, Bearer(viewer_)));
  ASSERT_EQ(a.status, 200) << a.body;
  // The nullptr callback and false turn parse errors into a discarded value instead of an
  // exception. A bad body then fails the contains check below.
  const auto document = nlohmann::json::parse(a.body, nullptr, false);
  ASSERT_TRUE(document.contains("fields") && document["fields"].is_array()) << a.body;
  const auto& fields = document["fields"];
  // The count must match first so that fields[i] in the loop below stays in range.
  ASSERT_EQ(fields.size(), kFieldCount) << a.body;
  // Maps each field kind to the string the document must use. at() throws for a kind not listed
  // here.
  const std::map<FieldKind, std::string> kinds = {{FieldKind::kText, "text"},
                                                  {FieldKind::kWorkMode, "work_mode"},
                                                  {FieldKind::kIpv4, "ipv4"},
                                                  {FieldKind::kPort, "port"}};
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const FieldSpec& spec = kModuleFields[i];
    const auto& f = fields[i];
    // Names the field's key in every failure reported during this iteration.
    SCOPED_TRACE(std::string(spec.key));
    EXPECT_EQ(f.value("key", ""), spec.key);
    EXPECT_EQ(f.value("kind", ""), kinds.at(spec.kind));
    EXPECT_EQ(f.value("size", 0u), spec.size);
    ASSERT_TRUE(f.contains("label")) << f.dump();
    EXPECT_EQ(f["label"].value("en", ""), Text(FieldLabel(spec.field), Language::kEnglish));
    EXPECT_EQ(f["label"].value("zh", ""),
              Text(FieldLabel(spec.field), Language::kSimplifiedChinese));
    // Gives an empty array when "modes" is absent. Fields other than the work mode therefore pass
    // whether they omit the key or send it empty.
    const auto modes = f.value("modes", nlohmann::json::array());
    if (spec.kind == FieldKind::kWorkMode) {
      EXPECT_EQ(modes, nlohmann::json({"TCP_Server", "TCP_Client", "UDP_Server", "UDP_Client"}));
    } else {
      EXPECT_TRUE(modes.empty()) << f.dump();
    }
  }
}

TEST_F(WebServer, LoginLinkTradesTheTokenForACookieAndLeavesTheAddressBar) {
  HttpAnswer a = Exchange(port_, RequestText("GET", "/login?token=" + operator_, port_));
  // A 303 to "/" makes the browser load the page without the token in its address.
  EXPECT_EQ(a.status, 303);
  EXPECT_EQ(a.headers["location"], "/");
  EXPECT_EQ(a.headers["set-cookie"].rfind("nw_session=", 0), 0u);
}

TEST_F(WebServer, FailedLogInsAreThrottled) {
  int last = 0;
  // Seven wrong tokens from one address. Only the last status is kept, so throttling must have
  // begun by the seventh.
  for (int i = 0; i < 7; ++i) {
    last = Exchange(port_, RequestText("GET", "/login?token=nwt_guess" + std::to_string(i), port_))
               .status;
  }
  EXPECT_EQ(last, 429);
  // The right token is refused too while the address is throttled.
  EXPECT_EQ(Exchange(port_, RequestText("GET", "/api/v1/audit", port_, Bearer(operator_))).status,
            429);
}

TEST_F(WebServer, ManyIdleConnectionsAndThePageStillAnswers) {
  rlimit limit{};
  // Raises the soft descriptor limit to the hard one so that 1000 sockets fit. The results are not
  // checked; a lower hard limit shows up as fewer than 1000 connections.
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  std::vector<int> idle;
  // These connections never send a byte, so each stays open until the server's own timeout.
  for (int i = 0; i < 1000; ++i) {
    const int fd = Connect(port_);
    if (fd >= 0) idle.push_back(fd);
  }
  EXPECT_EQ(idle.size(), 1000u);
  // The page must still be served while all 1000 idle connections are held.
  const HttpAnswer page = Exchange(port_, RequestText("GET", "/", port_));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  for (int fd : idle) close(fd);
}

// Everything the server sends on `fd` until `wanted` appears or it goes quiet for 2 s.
std::string ReadUntil(int fd, const std::string& wanted) {
  std::string text;
  char buffer[4096];
  while (text.find(wanted) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // A 2000 ms poll that times out (0) or fails (-1) ends the read with whatever arrived.
    if (poll(&p, 1, 2000) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // 0 means the server closed the connection; below 0 is an error. Either ends the read.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// One exchange at a time: a read asked for while a search runs is refused with 409 naming the
// search, and the search still answers. The search lasts four silent receive timeouts (50 ms
// each); should the read come only after it ended, the whole case is tried again.
TEST_F(WebServer, OneExchangeAtATimeNamesTheRunningOne) {
  // The event stream is opened as a viewer. Its "event: start" tells the test that the search has
  // begun.
  const int events = Connect(port_);
  ASSERT_GE(events, 0);
  const std::string subscribe = RequestText("GET", "/api/v1/events", port_, Bearer(viewer_));
  ASSERT_GT(send(events, subscribe.data(), subscribe.size(), MSG_NOSIGNAL), 0);
  HttpAnswer refused;
  // Up to three tries, stopping as soon as a 409 is seen.
  for (int attempt = 0; attempt < 3 && refused.status != 409; ++attempt) {
    const int search = Connect(port_);
    ASSERT_GE(search, 0);
    const std::string ask = RequestText("POST", "/api/v1/search", port_, Bearer(viewer_));
    ASSERT_GT(send(search, ask.data(), ask.size(), MSG_NOSIGNAL), 0);
    // Waits for the start event so that the read below is sent while the search is running.
    ASSERT_NE(ReadUntil(events, "event: start").find("event: start"), std::string::npos);
    refused = Exchange(
        port_, RequestText("GET", "/api/v1/modules/02:00:00:00:00:01", port_, Bearer(viewer_)));
    // Reads the search's answer until its "warnings" key appears. Since no module listens, the
    // outcome must be no_answer.
    const HttpAnswer searched = Parse(ReadUntil(search, "\"warnings\""));
    EXPECT_EQ(searched.status, 200);
    EXPECT_NE(searched.body.find("\"outcome\":\"no_answer\""), std::string::npos) << searched.body;
    close(search);
  }
  close(events);
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.body.find("\"running\":\"search\""), std::string::npos) << refused.body;
}

TEST_F(WebServer, SlowHeadersAreClosedWithinTheTimeout) {
  const int fd = Connect(port_);
  ASSERT_GE(fd, 0);
  // The header block is never ended, so the server is left waiting for the rest.
  const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  ASSERT_EQ(send(fd, start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
  // The request timeout is 400 ms; the connection must be gone well before 5 s.
  EXPECT_TRUE(ClosedWithin(fd, 5000));
  close(fd);
}

TEST_F(WebServer, NoTokenOrCookieInEitherLog) {
  // Logs in so that the cookie and the CSRF token exist to be searched for in the logs afterwards.
  ASSERT_NO_FATAL_FAILURE(LogIn());
  // A change that no module answers still leaves an audit line, made by the token's name.
  const HttpAnswer set =
      Exchange(port_, RequestText("PUT", "/api/v1/modules/02:00:00:00:00:01", port_,
                                  Bearer(operator_) + "Content-Type: application/json\r\n",
                                  "{\"port\":\"1234\"}"));
  // No module answers within the 50 ms timeout, so the change ends in 504. It is still audited
  // under the token's name.
  EXPECT_EQ(set.status, 504) << set.body;
  // Puts the viewer token in a request line, where it must not be logged either.
  Exchange(port_, RequestText("GET", "/login?token=" + viewer_, port_));
  Exchange(port_, RequestText("GET", "/api/v1/audit", port_, "Cookie: " + cookie_ + "\r\n"));
  // Stopping the server first means its stderr is complete and the audit file is written before
  // both are read.
  EXPECT_EQ(server_->Stop(), 0);
  const std::string serverLog = server_->ReadErr();
  const std::string audit = state_.Read("audit.jsonl");
  EXPECT_NE(audit.find("\"token\":\"op1\""), std::string::npos) << audit;
  EXPECT_NE(serverLog.find("PUT /api/v1/modules/02:00:00:00:00:01 504 by op1"), std::string::npos)
      << serverLog;
  // The cookie's value without its name: the part after '='.
  const std::string cookieValue = cookie_.substr(cookie_.find('=') + 1);
  for (const std::string& secret : {operator_, viewer_, cookieValue, csrf_}) {
    EXPECT_EQ(serverLog.find(secret), std::string::npos);
    EXPECT_EQ(audit.find(secret), std::string::npos);
  }
  const std::string tokens = state_.Read("tokens.json");
  EXPECT_EQ(tokens.find(operator_), std::string::npos) << "tokens are kept hashed";
  struct stat st {};
  ASSERT_EQ(stat(state_.File("tokens.json").c_str(), &st), 0);
  // Only the permission bits are compared: read and write for the owner, nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(state_.File("audit.jsonl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WebServerStart, RefusesWhatIsNotSafe) {
  test::TempDir empty;
  test::TempDir withToken;
  ASSERT_EQ(RunProgram({NW_WEB_PATH, "token", "add", "op", "--role", "operator", "--state-dir",
                        withToken.dir()})
                .exitCode,
            0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* says;
  };
  // The three non-loopback cases cover each way of missing TLS, a token or both.
  const Case cases[] = {
      {"non-loopback without TLS or token",
       {"--listen", "0.0.0.0:0", "--state-dir", empty.dir()},
       "needs TLS"},
      {"non-loopback with TLS, no token",
       {"--listen", "0.0.0.0:0", "--tls-self-signed", "--state-dir", empty.dir()},
       "needs TLS"},
      {"non-loopback with a token, no TLS",
       {"--listen", "0.0.0.0:0", "--state-dir", withToken.dir()},
       "needs TLS"},
      {"a listen address that does not read",
       {"--listen", "somewhere", "--state-dir", empty.dir()},
       "--listen"},
      {"a certificate without its key",
       {"--tls-cert", "/nonexistent.pem", "--state-dir", empty.dir()},
       "--tls-key"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NW_WEB_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The 10 s limit keeps a server that starts anyway from blocking the test.
    const auto r = RunProgram(argv, {}, std::chrono::seconds(10));
    EXPECT_EQ(r.exitCode, 2) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << "\n" << r.err;
    // Exactly one newline in stderr, so the refusal is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": one clear line\n"
                                                               << r.err;
  }
}

}  // namespace
}  // namespace nw::webtest
