// The HTTP(S) server on Boost.Beast: one io_context, one connection object per client, a timeout
// on every read and write, body and header limits on the parser, a cap on connections (the one
// idle longest gives way to a new one), and server-sent event streams that each write the hub's
// shared frames at their own pace, dropped once further behind than their bound.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "event_hub.h"
#include "http_types.h"

// Only named here: builds without TLS (NW_WEB_TLS 0) have no OpenSSL, which its header needs.
namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace nw::web {

struct ServerLimits {
  std::size_t bodyBytes = 1 << 20;    // larger bodies: 413
  std::size_t headerBytes = 8 << 10;  // larger headers: 431
  std::size_t connections = 512;      // open connections at most
  std::size_t streamQueueBytes =
      1 << 20;  // an event stream further behind (unwritten bytes) is dropped
  // A connection must deliver a whole request within this time of opening or of its last answer
  // (idle keep-alive and slow requests alike).
  std::chrono::milliseconds requestTimeout{10000};
  std::chrono::milliseconds writeTimeout{30000};
};

// Handles one request; `reply` is called once, now or later, on the server's thread. A reply
// with eventStream set turns the connection into an event stream subscribed to `events`.
using Dispatcher = std::function<void(Request, std::function<void(Response)>)>;

class Connection;

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, ServerLimits limits, Dispatcher dispatch,
             EventHub& events, boost::asio::ssl::context* tls);
  ~HttpServer();

  // Binds and starts accepting. False with `why` (the address is taken, not ours, ...).
  bool Listen(const boost::asio::ip::tcp::endpoint& endpoint, std::string& why);
  unsigned short port() const;
  // Stops accepting and closes every connection.
  void Stop();

  std::size_t openConnections() const;

  // For the connections.
  const ServerLimits& limits() const { return limits_; }
  EventHub& events() { return events_; }
  const Dispatcher& dispatcher() const { return dispatch_; }

 private:
  friend class Connection;
  void Accept();
  void Admit(boost::asio::ip::tcp::socket socket);
  bool MakeRoom();

  const ServerLimits limits_;
  Dispatcher dispatch_;
  EventHub& events_;
  boost::asio::ssl::context* tls_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::list<std::weak_ptr<Connection>> connections_;  // oldest first
  bool stopped_ = false;
};

}  // namespace nw::web
