// Foreign datagrams keep a search alive until the simulator is told to stop them (SIGUSR1); the
// search then ends by the silence rule like any other.
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

#include "child_process.h"
#include "expected_output.h"
#include "free_port.h"

namespace nw::itest {
namespace {

// Reads the helper's stderr until `text` shows up or `limit` passes.
bool AwaitErr(HelperProcess& helper, const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string seen;
  while (std::chrono::steady_clock::now() < deadline) {
    seen += helper.ReadErr();
    if (seen.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(ForeignDatagrams, KeepTheSearchAliveUntilTheyStop) {
  HelperProcess sim(
      {NW_SIM_PATH, "--interface", "lo", "--port", "0", "--verbose", "--foreign-interval", "40"},
      true);
  ASSERT_EQ(sim.firstLine().rfind("OK port=", 0), 0u) << sim.firstLine();
  const std::string port = sim.firstLine().substr(8, sim.firstLine().find(' ', 8) - 8);
  auto search = std::async(std::launch::async, [&port] {
    return RunProgram({NW_CLI_PATH, "--adapter", "lo", "--device-port", port, "--local-port",
                       std::to_string(FreePort()), "--timeout-ms", "200", "search"},
                      {{"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}});
  });
  ASSERT_TRUE(AwaitErr(sim, " request (0x04)", std::chrono::seconds(10)));
  // Four silent timeouts would have ended it by now, were the foreign datagrams not arriving.
  EXPECT_EQ(search.wait_for(std::chrono::milliseconds(1200)), std::future_status::timeout);
  sim.Signal(SIGUSR1);
  const RunResult r = search.get();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.OutLines(), Lines({kSearching, Row(1), kSearchDone}));
}

}  // namespace
}  // namespace nw::itest
