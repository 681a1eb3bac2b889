// A bare HTTP/1.1 client for the server tests: raw bytes out, the whole answer back, so a test
// can send exactly the malformed or oversized request it means.
#pragma once

#include <map>
#include <string>

namespace nw::webtest {

struct HttpAnswer {
  int status = 0;                              // 0: no answer (closed or timed out)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// A connected TCP socket to 127.0.0.1:port, or -1.
int Connect(unsigned port);
// Sends `raw` on a new connection and reads until the server closes it (at most 5 s).
HttpAnswer Exchange(unsigned port, const std::string& raw);
HttpAnswer Parse(const std::string& text);
// Whether the server closes `fd` within `limitMs` (reads and drops anything it sends first).
bool ClosedWithin(int fd, int limitMs);

// "METHOD PATH HTTP/1.1" with Host, Connection: close, the extra header lines and the body.
std::string RequestText(const std::string& method, const std::string& path, unsigned port,
                        const std::string& extraHeaders = "", const std::string& body = "");

}  // namespace nw::webtest
