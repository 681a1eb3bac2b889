/*
 * Accepts TCP or TLS connections and runs one StreamConnection per socket, as a loop: read a
 * request, hand it to the dispatcher, write the reply, then read again or close. A reply marked as
 * an event stream turns the connection into a hub subscriber that writes its own head, then the
 * hub's frames, one write at a time. The server keeps only weak pointers to connections; a
 * connection stays alive through its pending handlers, and through hold_ while it streams.
 */
#include "http_server.h"

#include <array>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <optional>

#if NW_WEB_TLS
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/ssl.hpp>
#endif

namespace nw::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// What the server needs of a connection, whatever its stream.
class Connection : public std::enable_shared_from_this<Connection>, public EventSink {
 public:
  // Forced close: server stopping, or room needed for a newer connection.
  virtual void Close() = 0;
  // Waiting for a request (idle or slow): such a connection may give way to a new one.
  bool waiting() const { return waiting_ && !streaming_; }

 protected:
  // Starts true, so a connection still in its TLS handshake or before its first request counts as
  // one that may give way.
  bool waiting_ = true;
  bool streaming_ = false;
};

namespace {

// Written raw because an event stream bypasses Beast's response serializer. With no length, the
// body runs until close, hence Connection: close; X-Accel-Buffering asks proxies that honour it
// not to hold the stream back.
constexpr const char* kEventStreamHeader =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/event-stream; charset=utf-8\r\n"
    "Cache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "X-Accel-Buffering: no\r\n"
    "Connection: close\r\n\r\n";

void AddStandardHeaders(http::response<http::string_body>& res, bool tls) {
  res.set(http::field::server, "nodewright-web");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("X-Frame-Options", "DENY");
  res.set("Referrer-Policy", "no-referrer");
  res.set("Content-Security-Policy",
          "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'; "
          "form-action 'self'");
  if (tls) res.set("Strict-Transport-Security", "max-age=31536000");
  // A route that sets its own Cache-Control keeps it; every other response is marked no-store.
  if (res.find(http::field::cache_control) == res.end())
    res.set(http::field::cache_control, "no-store");
}

Request ToRequest(const http::request<http::string_body>& req, const std::string& peer) {
  Request r;
  r.method = std::string(req.method_string());
  const std::string target(req.target());
  // Example: "/api/v1/fields?x=1" gives path "/api/v1/fields" and a query parsed from "x=1".
  // Without a '?', substr with npos keeps the whole target and the query stays empty.
  const std::size_t q = target.find('?');
  r.path = target.substr(0, q);
  if (q != std::string::npos) r.query = ParseQuery(target.substr(q + 1));
  r.host = std::string(req[http::field::host]);
  r.origin = std::string(req[http::field::origin]);
  r.authorization = std::string(req[http::field::authorization]);
  r.cookie = std::string(req[http::field::cookie]);
  r.csrf = std::string(req["X-CSRF-Token"]);
  r.contentType = std::string(req[http::field::content_type]);
  r.body = req.body();
  r.peer = peer;
  return r;
}

bool IsParseError(const beast::error_code& ec) {
  // Only errors in Beast's HTTP category count, minus partial_message and end_of_stream, which
  // mean the client stopped sending. Those two and all socket errors close the connection without
  // an answer.
  return ec.category() == http::make_error_code(http::error::bad_target).category() &&
         ec != http::error::partial_message && ec != http::error::end_of_stream;
}

template <class Stream>
class StreamConnection : public Connection {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  StreamConnection(HttpServer& server, Stream&& stream, std::string peer)
      : server_(server), stream_(std::move(stream)), peer_(std::move(peer)) {}

  void Start() {
#if NW_WEB_TLS
    if constexpr (kTls) {
      // The handshake shares the request timeout, so a client that stalls there is closed like one
      // that never sends a request.
      Lowest().expires_after(server_.limits().requestTimeout);
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = Self()](beast::error_code ec) {
                                if (ec) return self->CloseNow();
                                self->ReadRequest();
                              });
      return;
    }
#endif
    ReadRequest();
  }

  void Close() override { CloseNow(); }

  bool Notify(std::size_t behind) override {
    if (closed_) return false;
    // With the default limit of 1 << 20, a stream more than 1,048,576 bytes behind is closed.
    if (behind > server_.limits().streamQueueBytes) {
      CloseNow();  // too far behind: dropped, so what it has yet to write never passes its bound
      return false;
    }
    // If a write is already in flight, its completion handler picks up the new frames itself.
    if (!writing_) WriteNextFrame();
    return true;
  }

 private:
  std::shared_ptr<StreamConnection> Self() {
    return std::static_pointer_cast<StreamConnection>(shared_from_this());
  }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  void ReadRequest() {
    if (closed_) return;
    waiting_ = true;
    // A fresh parser is made for each request, since a Beast parser handles one message. buffer_
    // is kept, so bytes read past the last request are not lost.
    parser_.emplace();
    parser_->body_limit(server_.limits().bodyBytes);
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits().headerBytes));
    Lowest().expires_after(server_.limits().requestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = Self()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (closed_) return;
    if (ec == http::error::body_limit) return SendError(413, "body_too_large");
    if (ec == http::error::header_limit) return SendError(431, "headers_too_large");
    if (ec && IsParseError(ec)) return SendError(400, "bad_request");
    if (ec) return CloseNow();  // timeout, the client left, or a reset
    waiting_ = false;
    const auto& req = parser_->get();
    keepAlive_ = req.keep_alive();
    head_ = req.method() == http::verb::head;
    // The reply may come now or later; the Self captured in the reply callback keeps the
    // connection alive meanwhile.
    server_.dispatcher()(ToRequest(req, peer_),
                         [self = Self()](Response r) { self->Send(std::move(r)); });
  }

  void SendError(int status, const char* code) {
    keepAlive_ = false;
    head_ = false;
    Send(OutcomeResponse(status, code));
  }

  void Send(Response r) {
    if (closed_ || sent_) return;
    if (r.eventStream) return StartEventStream();
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(r.status), 11);
    for (const auto& [name, value] : r.headers) res->insert(name, value);
    res->set(http::field::content_type, r.contentType);
    AddStandardHeaders(*res, kTls);
    res->body() = std::move(r.body);
    // A 4xx or 5xx answer is never kept alive, whatever the client asked.
    res->keep_alive(keepAlive_ && r.status < 400);
    res->prepare_payload();
    // The body is cleared after prepare_payload, so a HEAD answer keeps the Content-Length of the
    // full body without sending it; a 120-byte body gives Content-Length 120 and no bytes.
    if (head_) res->body().clear();
    const bool keep = res->keep_alive();
    sent_ = true;
    Lowest().expires_after(server_.limits().writeTimeout);
    http::async_write(stream_, *res, [self = Self(), res, keep](beast::error_code ec, std::size_t) {
      self->sent_ = false;
      if (ec || !keep) return self->Finish();
      self->ReadRequest();
    });
  }

  void StartEventStream() {
    streaming_ = true;
    hold_ = Self();  // nothing else owns a stream between its writes; CloseNow lets go
    // An event stream may sit idle between frames, so only each write carries a timeout.
    Lowest().expires_never();
    own_.push_back(std::make_shared<const std::string>(kEventStreamHeader));
    own_.push_back(std::make_shared<const std::string>("retry: 2000\n\n"));
    // The stream subscribes after its head is queued, and own_ is written first, so hub frames
    // never precede the status line.
    server_.events().Subscribe(Self());
    WriteNextFrame();
  }

  // The stream's own head first, then the hub's frames from this stream's place in them, one
  // write at a time.
  void WriteNextFrame() {
    const bool shared = own_.empty();
    auto frame = closed_ ? nullptr : shared ? server_.events().Next(*this) : own_.front();
    // writing_ false means no write is pending; Notify restarts the chain the next time frames
    // arrive.
    writing_ = frame != nullptr;
    if (!writing_) return;
    Lowest().expires_after(server_.limits().writeTimeout);
    asio::async_write(stream_, asio::buffer(*frame),
                      [self = Self(), frame, shared](beast::error_code ec, std::size_t) {
                        if (ec) return self->CloseNow();
                        if (self->closed_) return;
                        if (shared) {
                          // Written advances this stream's place only after its bytes went out,
                          // and it may trim the log.
                          self->server_.events().Written(*self);
                        } else {
                          self->own_.pop_front();
                        }
                        self->WriteNextFrame();
                      });
  }

  // The orderly end after an answer: TLS says goodbye first.
  void Finish() {
    if (closed_) return;
    if constexpr (kTls) {
      ShutDownTls();
    } else {
      // Lingering close: what the client still sends (the rest of a refused body) is read and
      // dropped for a moment, so the kernel does not reset the connection before the answer
      // was read.
      beast::error_code ignored;
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      // The drain ends within one second: the timeout fails the read, and CloseNow runs.
      Lowest().expires_after(std::chrono::seconds(1));
      Drain();
    }
  }

  void ShutDownTls() {
#if NW_WEB_TLS
    Lowest().expires_after(std::chrono::seconds(2));
    stream_.async_shutdown([self = Self()](beast::error_code) { self->CloseNow(); });
#endif
  }

  void Drain() {
    Lowest().async_read_some(asio::buffer(drain_),
                             [self = Self()](beast::error_code ec, std::size_t) {
                               if (ec) return self->CloseNow();
                               self->Drain();
                             });
  }

  void CloseNow() {
    if (closed_) return;
    closed_ = true;
    // Moving hold_ out ends the stream's self-ownership without destroying the object while this
    // call still runs.
    auto self = std::move(hold_);  // lives to the end of this call
    own_.clear();
    // Unsubscribe also trims the log, so frames that only this stream still held are let go.
    if (streaming_) server_.events().Unsubscribe(*this);
    Lowest().close();
  }

  HttpServer& server_;
  Stream stream_;
  std::string peer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool keepAlive_ = false;
  bool head_ = false;
  bool sent_ = false;
  bool closed_ = false;
  bool writing_ = false;
  std::deque<std::shared_ptr<const std::string>> own_;  // the stream's head, before any event
  std::array<char, 4096> drain_{};
  std::shared_ptr<StreamConnection> hold_;
};

}  // namespace

HttpServer::HttpServer(asio::io_context& io, ServerLimits limits, Dispatcher dispatch,
                       EventHub& events, asio::ssl::context* tls)
    : limits_(limits), dispatch_(std::move(dispatch)), events_(events), tls_(tls), acceptor_(io) {}

HttpServer::~HttpServer() = default;

bool HttpServer::Listen(const tcp::endpoint& endpoint, std::string& why) {
  beast::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  // Each step runs only if the ones before it succeeded, so ec holds the first failure.
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    why = "cannot listen on " + endpoint.address().to_string() + ":" +
          std::to_string(endpoint.port()) + ": " + ec.message();
    return false;
  }
  Accept();
  return true;
}

unsigned short HttpServer::port() const {
  beast::error_code ec;
  return acceptor_.local_endpoint(ec).port();
}

void HttpServer::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // After Stop closes the acceptor, the pending accept completes with an error and the loop ends
    // here.
    if (stopped_) return;
    if (!ec) Admit(std::move(socket));
    // Out of descriptors or a client gone before it was taken: go on accepting either way.
    Accept();
  });
}

bool HttpServer::MakeRoom() {
  // Connections whose objects are gone are dropped from the list first, so only live ones count
  // toward the cap.
  std::erase_if(connections_, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
  if (connections_.size() < limits_.connections) return true;
  // The list is oldest first, so the oldest connection waiting for a request gives way; a
  // streaming or mid-request connection never does.
  for (const auto& weak : connections_) {
    if (auto c = weak.lock(); c && c->waiting()) {
      c->Close();
      return true;
    }
  }
  return false;
}

void HttpServer::Admit(tcp::socket socket) {
  // The socket is destroyed at the end of this call, which closes it.
  if (!MakeRoom()) return;  // every connection is busy: this one is closed at once
  beast::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  const std::string peer = ec ? "" : remote.address().to_string();
  socket.set_option(tcp::no_delay(true), ec);
#if NW_WEB_TLS
  if (tls_ != nullptr) {
    using Tls = beast::ssl_stream<beast::tcp_stream>;
    auto c = std::make_shared<StreamConnection<Tls>>(
        *this, Tls(beast::tcp_stream(std::move(socket)), *tls_), peer);
    connections_.push_back(c);
    c->Start();
    return;
  }
#endif
  auto c = std::make_shared<StreamConnection<beast::tcp_stream>>(
      *this, beast::tcp_stream(std::move(socket)), peer);
  connections_.push_back(c);
  c->Start();
}

void HttpServer::Stop() {
  stopped_ = true;
  beast::error_code ec;
  acceptor_.close(ec);
  for (const auto& weak : connections_) {
    if (auto c = weak.lock()) c->Close();
  }
  connections_.clear();
}

std::size_t HttpServer::openConnections() const {
  std::size_t n = 0;
  for (const auto& weak : connections_) n += weak.expired() ? 0 : 1;
  return n;
}

}  // namespace nw::web
