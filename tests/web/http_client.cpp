/*
 * Drives the server under test over raw TCP on the loopback address. Exchange opens a socket with
 * Connect, sends the bytes unchanged, collects everything until the server closes or five seconds
 * pass, and hands the text to Parse, which splits it into status, lower-cased headers and body.
 * RequestText builds well-formed request bytes for Exchange. ClosedWithin lets a test keep its own
 * socket from Connect and wait for the server to end it.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace nw::webtest {

int Connect(unsigned port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect closes the socket here, so a caller either owns a connected descriptor or
  // gets -1 and has nothing to close.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ClosedWithin(int fd, int limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // The wait is at least 1 ms, so the last sliver before the deadline still polls instead of
    // returning at once; a timeout or poll error just loops until the deadline.
    if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative result such as a reset also counts as closed; any
    // data read is dropped.
    if (n <= 0) return true;
  }
  return false;
}

HttpAnswer Parse(const std::string& text) {
  HttpAnswer a;
  const std::size_t headEnd = text.find("\r\n\r\n");
  // Text without the status-line prefix, or without the blank line that ends the headers, yields
  // status 0.
  if (text.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return a;
  // These are the three digits after the 9-byte prefix, so "HTTP/1.1 413 ..." gives 413.
  a.status = std::stoi(text.substr(9, 3));
  std::istringstream lines(text.substr(0, headEnd));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    // getline splits on '\n' and leaves a '\r' on every line but the last, whose '\r' the cut at
    // the blank line already removed.
    if (!value.empty() && value.back() == '\r') value.pop_back();
    // A repeated header keeps its last value.
    a.headers[name] = value;
  }
  // The body is everything after the blank line; Content-Length is not consulted.
  a.body = text.substr(headEnd + 4);
  return a;
}

HttpAnswer Exchange(unsigned port, const std::string& raw) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  std::size_t sent = 0;
  while (sent < raw.size()) {
    const ssize_t n = send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer (413) and close before taking everything
    sent += static_cast<std::size_t>(n);
  }
  std::string text;
  char buffer[8192];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Short polls let the loop check the 5 s deadline regularly.
    if (poll(&p, 1, 200) <= 0) continue;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return Parse(text);
}

std::string RequestText(const std::string& method, const std::string& path, unsigned port,
                        const std::string& extraHeaders, const std::string& body) {
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nConnection: close\r\n" + extraHeaders;
  // POST and PUT always carry a length, "Content-Length: 0" for an empty body; each extra header
  // line must already end in "\r\n".
  if (!body.empty() || method == "POST" || method == "PUT") {
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  return text + "\r\n" + body;
}

}  // namespace nw::webtest
