// The platform's socket layer for the life of a program: Winsock 2.2 on Windows, nothing to do
// elsewhere. Construct one in main() before any socket is opened.
#pragma once

namespace nw {

// The platform's socket layer on its own, for a front end that starts it at a step of its own:
// 0 or the platform's error number.
int StartSocketLayer();
void StopSocketLayer();

class SocketLayer {
 public:
  SocketLayer();
  ~SocketLayer();
  SocketLayer(const SocketLayer&) = delete;
  SocketLayer& operator=(const SocketLayer&) = delete;

  // False when the layer did not start; the program then says so and ends.
  bool started() const { return error_ == 0; }
  // 0, or the platform's error number from the start-up.
  int error() const { return error_; }

 private:
  int error_ = 0;
};

}  // namespace nw
