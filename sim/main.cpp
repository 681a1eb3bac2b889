// nodewright-sim: simulated modules for tests and demos.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "protocol/socket_layer.h"
#include "sim_options.h"
#include "simulator.h"

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<bool> foreignStopped{false};

void OnStopSignal(int) { stopRequested.store(true); }
#ifdef SIGUSR1
void OnForeignSignal(int) { foreignStopped.store(true); }
#endif

void InstallSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
#ifdef SIGUSR1
  std::signal(SIGUSR1, OnForeignSignal);
#endif
}

int Fail(const std::string& why, int code) {
  std::printf("FAILED: %s\n", why.c_str());
  std::fflush(stdout);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  nw::sim::SimOptions options;
  int exitCode = 0;
  std::string error;
  if (ParseSimOptions(argc, argv, options, exitCode, error) == nw::sim::ParseOutcome::kExit) {
    return error.empty() ? exitCode : Fail(error, exitCode);
  }
  const nw::SocketLayer sockets;
  if (!sockets.started()) return Fail("the socket layer did not start", 1);
  InstallSignals();
  nw::sim::Simulator simulator(options, MakeModules(options));
  if (const auto why = simulator.Open()) return Fail(*why, 1);
  std::printf("OK port=%u interface=%s\n", static_cast<unsigned>(simulator.port()),
              options.interface.c_str());
  std::fflush(stdout);
  if (const int e = simulator.Run(stopRequested, foreignStopped); e != 0) {
    std::fprintf(stderr, "sim: receiving failed: %s\n", std::strerror(e));
    return 1;
  }
  return 0;
}
