/*
 * Runs the web server. Check turns the command-line options into service settings and a listen
 * address, refusing with exit code 2 on anything that cannot work. Serve then prepares the state
 * folder, tokens, audit log and optional TLS. It builds the module service, event hub, watcher,
 * HTTP server and WebApp around one io_context, prints the URL and runs that context until SIGINT
 * or SIGTERM. Timers, signal handling and the module service's posted tasks all run on that
 * context. The WebApp is built only after the server listens, because its access policy uses the
 * bound port.
 */
#include "serve.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <utility>

#include "host/adapters.h"
#include "http_server.h"
#include "listen_address.h"
#include "report/value_text.h"
#include "state_files.h"
#include "text/system_locale.h"
#include "watch.h"
#include "web_app.h"

#if NW_WEB_TLS
#include "tls_setup.h"
#endif

namespace nw::web {
namespace {

namespace asio = boost::asio;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr bool kHasTls = NW_WEB_TLS != 0;

// Prints the program name and the reason as one line on stderr, and returns the usage exit code so
// that callers can return it directly.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "nodewright-web: %s\n", why.c_str());
  return kExitUsage;
}

// Each log line starts with the current UTC time to the second, in the form
// year-month-dayThour:minute:secondZ.
void Log(const std::string& line) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::fprintf(stderr, "%s %s\n", stamp, line.c_str());
}

// Any one of the three TLS options counts as asking for TLS.
bool TlsWanted(const ServeOptions& o) {
  return o.tlsSelfSigned || !o.tlsCert.empty() || !o.tlsKey.empty();
}

// What a build without TLS cannot do (asking for TLS, listening beyond loopback); empty in a
// build with TLS or when nothing of that was asked.
std::string WithoutTls(const ServeOptions& o, const ListenAddress& listen) {
  // A build with TLS passes here; Serve still demands TLS and a token when listening off loopback.
  if (kHasTls) return "";
  if (TlsWanted(o)) {
    return "--tls-cert, --tls-key and --tls-self-signed: this build has no TLS and serves on "
           "loopback only";
  }
  if (!listen.loopback) {
    return "listening on " + o.listen +
           " (not loopback) needs TLS, which this build does not have: listen on 127.0.0.1 or "
           "[::1]";
  }
  return "";
}

struct Checked {
  ServiceOptions service;
  ListenAddress listen;
  std::string stateDir;
};

// The options read and checked; nothing after printing the one line that says what is wrong.
std::optional<Checked> Check(const ServeOptions& o) {
  Checked c;
  // Ports arrive as text, so a bad value is caught here and not by the option parser.
  const auto local = ParseCommPortArgument(o.localPort);
  const auto device = ParseCommPortArgument(o.devicePort);
  if (!local || !device) {
    Refuse("--local-port and --device-port take a port 1-65535");
    return std::nullopt;
  }
  c.service.adapter = o.adapter;
  c.service.localPort = *local;
  c.service.devicePort = *device;
  c.service.timeoutMs = o.timeoutMs;
  // The code page follows the system language unless --code-page names one.
  c.service.language = SystemLanguage();
  c.service.codePage = SystemCodePage(c.service.language);
  if (!o.codePage.empty()) {
    const std::optional<CodePage> page = ParseCodePageArgument(o.codePage);
    if (!page) {
      Refuse("--code-page " + o.codePage +
             ": not a code page this program converts (874, 932, 936, 949, 950 or 1250-1258)");
      return std::nullopt;
    }
    c.service.codePage = *page;
  }
  const auto listen = ParseListenAddress(o.listen);
  if (!listen) {
    Refuse("--listen " + o.listen + ": give ADDR:PORT, e.g. 127.0.0.1:8080 or [::1]:8080");
    return std::nullopt;
  }
  c.listen = *listen;
  if (const std::string why = WithoutTls(o, c.listen); !why.empty()) {
    Refuse(why);
    return std::nullopt;
  }
  // The two empty() results differ exactly when only one of certificate and key was given.
  if (o.tlsCert.empty() != o.tlsKey.empty()) {
    Refuse("--tls-cert and --tls-key go together");
    return std::nullopt;
  }
  if (!o.tlsCert.empty() && o.tlsSelfSigned) {
    Refuse("--tls-self-signed or --tls-cert/--tls-key, not both");
    return std::nullopt;
  }
  // An empty --state-dir falls back to DefaultStateDir.
  c.stateDir = o.stateDir.empty() ? DefaultStateDir() : o.stateDir;
  return c;
}

AccessPolicy PolicyFor(const ServeOptions& o, const ListenAddress& listen, unsigned port,
                       bool tls) {
  AccessPolicy policy;
  policy.readOnly = o.readOnly;
  // The Host values accepted start with those for the listen address and the bound port.
  policy.hosts = HostsFor(listen.address, port, tls);
  if (listen.address == "0.0.0.0" || listen.address == "::") {
    if (const auto adapters = ListNetworkAdapters()) {
      for (const NetworkAdapter& a : *adapters) {
        if (a.ip != "0.0.0.0") policy.hosts.merge(HostsFor(a.ip, port, tls));
      }
    }
  }
  // Origins are derived from the hosts first; each --allow-origin then adds its origin and also
  // its host, so requests under that host are accepted as well.
  policy.origins = OriginsFor(policy.hosts, tls);
  for (const std::string& url : o.allowOrigins) {
    const std::string origin = NormalizeOrigin(url);
    policy.origins.insert(origin);
    policy.hosts.insert(HostOfOrigin(origin));
  }
  return policy;
}

#if NW_WEB_TLS
std::unique_ptr<asio::ssl::context> Tls(const ServeOptions& o, const Checked& c, std::string& why) {
  std::string cert = o.tlsCert, key = o.tlsKey;
  // EnsureSelfSigned receives cert and key as non-const references before MakeTlsContext loads
  // them; on failure the function returns null with why set.
  if (o.tlsSelfSigned && !EnsureSelfSigned(c.stateDir, c.listen.address, cert, key, why)) {
    return nullptr;
  }
  return MakeTlsContext(cert, key, why);
}
#endif

}  // namespace

void AddServeOptions(CLI::App& app, ServeOptions& o) {
  app.add_option("--adapter", o.adapter, "Adapter: its number or interface name (default: 1)");
  app.add_option("--local-port", o.localPort, "The gateway's communication port (1-65535)")
      ->capture_default_str();
  app.add_option("--device-port", o.devicePort, "The modules' communication port (1-65535)")
      ->capture_default_str();
  app.add_option("--code-page", o.codePage, "Module names' code page: 1252 or 936 (GBK)");
  app.add_option("--listen", o.listen, "Address and port to serve on")->capture_default_str();
  app.add_option("--state-dir", o.stateDir, "Folder of tokens, audit log and certificate");
  app.add_option("--tls-cert", o.tlsCert, "TLS certificate (PEM)");
  app.add_option("--tls-key", o.tlsKey, "TLS private key (PEM)");
  app.add_flag("--tls-self-signed", o.tlsSelfSigned,
               "Make a self-signed certificate on first start, kept in the state folder");
  app.add_flag("--read-only", o.readOnly, "Everyone is a viewer: nothing can be changed");
  app.add_option("--allow-origin", o.allowOrigins, "Another origin the page may be reached by");
  // Options with an empty group are hidden from help; their checks bound the request timeout,
  // connection count, body size (1024 bytes up to 1 << 28, 256 MiB) and the module timeout.
  app.add_option("--request-timeout-ms", o.requestTimeoutMs)
      ->group("")
      ->check(CLI::Range(50, 600000));
  app.add_option("--max-connections", o.maxConnections)->group("")->check(CLI::Range(4, 100000));
  app.add_option("--body-limit", o.bodyLimit)->group("")->check(CLI::Range(1024, 1 << 28));
  app.add_option("--timeout-ms", o.timeoutMs)->group("")->check(CLI::Range(10, 10000));
}

int Serve(const ServeOptions& o) {
  const auto checked = Check(o);
  if (!checked) return kExitUsage;
  const Checked& c = *checked;
  std::string why;
  // The state folder must exist before tokens and the audit log are read from it.
  if (!EnsureStateDir(c.stateDir, why)) return Refuse(why);
  TokenStore tokens(c.stateDir);
  if (!tokens.Load(why)) return Refuse(why);
  const bool tlsWanted = TlsWanted(o);
  // This check comes after tokens load because it depends on them: off loopback, starting needs
  // TLS asked for and at least one stored token.
  if (!c.listen.loopback && (!tlsWanted || tokens.empty())) {
    return Refuse("listening on " + o.listen +
                  " (not loopback) needs TLS (--tls-cert/--tls-key or --tls-self-signed) and a "
                  "token (nodewright-web token add NAME --role operator)");
  }
  AuditLog audit(c.stateDir);
  // An audit log that fails to load is only logged; the server still starts.
  if (!audit.Load(why)) Log(why);
#if NW_WEB_TLS
  std::unique_ptr<asio::ssl::context> tlsContext;
  // A null context means TLS setup failed; when TLS was not asked for, the pointer stays null and
  // the server speaks plain HTTP.
  if (tlsWanted && !(tlsContext = Tls(o, c, why))) return Refuse(why);
  asio::ssl::context* const tls = tlsContext.get();
#else
  asio::ssl::context* const tls = nullptr;
#endif
  asio::io_context io;
  // The service gets a function that posts its tasks onto io, so its work completes on the
  // server's thread.
  ModuleService service([&io](std::function<void()> task) { asio::post(io, std::move(task)); },
                        c.service);
  if (!service.ChooseAdapter(why)) return Refuse(why);
  EventHub events;
  Watch watch(service, events);
  // The dispatch lambda below captures app by reference; app is filled only after Listen, since
  // its access policy needs the bound port.
  std::unique_ptr<WebApp> app;
  ServerLimits limits;
  limits.requestTimeout = std::chrono::milliseconds(o.requestTimeoutMs);
  limits.connections = static_cast<std::size_t>(o.maxConnections);
  limits.bodyBytes = static_cast<std::size_t>(o.bodyLimit);
  HttpServer server(
      io, limits,
      [&app](const Request& r, std::function<void(Response)> reply) {
        app->Dispatch(r, std::move(reply));
      },
      events, tls);
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(c.listen.address, ec);
  // A listen failure exits with kExitFailed rather than kExitUsage: the options passed their
  // checks, but the server could not listen.
  if (ec || !server.Listen({address, static_cast<unsigned short>(c.listen.port)}, why)) {
    std::fprintf(stderr, "nodewright-web: %s\n", why.c_str());
    return kExitFailed;
  }
  // The bound port is read back from the server and used for hosts, origins and the printed URL.
  const unsigned port = server.port();
  const RunLater later = [&io](std::chrono::milliseconds delay, std::function<void()> task) {
    // Each delayed task owns its timer through the shared_ptr captured in the handler, which keeps
    // the timer alive until it fires; a cancelled or failed wait skips the task.
    auto timer = std::make_shared<asio::steady_timer>(io, delay);
    timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& e) {
      if (!e) task();
    });
  };
  app = std::make_unique<WebApp>(
      AppConfig{PolicyFor(o, c.listen, port, tls != nullptr), tls != nullptr, Log, later}, tokens,
      audit, service, events, watch);
  // The printed URL uses the first host that HostsFor gives for the listen address.
  const std::string host = *HostsFor(c.listen.address, port, tls != nullptr).begin();
  const std::string url = std::string(tls ? "https://" : "http://") + host + "/";
  // The OK line gives the URL and adapter on stdout; the flush below makes it visible at once to a
  // process reading the pipe.
  std::printf("OK url=%s adapter=%s\n", url.c_str(), service.adapterDescription().c_str());
  if (c.listen.loopback && tokens.empty()) {
    // Notebook-style: a token for this run only, traded for a cookie by the link.
    const std::string secret = tokens.AddRunToken("login-link", Role::kOperator);
    std::printf("log in: %slogin?token=%s\n", url.c_str(), secret.c_str());
  }
  std::fflush(stdout);
  Log("serving " + url + " (state in " + c.stateDir + ")");

  asio::steady_timer heartbeat(io);
  // The heartbeat re-arms itself every 15 seconds; a cancelled wait, as at shutdown, ends the
  // chain.
  std::function<void()> beat = [&] {
    heartbeat.expires_after(std::chrono::seconds(15));
    heartbeat.async_wait([&](const boost::system::error_code& e) {
      if (e) return;
      events.Heartbeat();
      beat();
    });
  };
  beat();
  asio::signal_set signals(io, SIGINT, SIGTERM);
  // Shutdown stops the watch, heartbeat, server and service, then io.stop makes io.run return, so
  // Serve exits with 0.
  signals.async_wait([&](const boost::system::error_code&, int signal) {
    Log(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
    watch.Stop();
    heartbeat.cancel();
    server.Stop();
    service.Shutdown();
    io.stop();
  });
#ifdef SIGPIPE
  // With SIGPIPE ignored, a write to a closed connection returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  io.run();
  return 0;
}

}  // namespace nw::web
