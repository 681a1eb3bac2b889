// One run at a time per adapter: a second taker waits, then learns who holds the lock; another
// adapter's lock is its own.
#include "host/run_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace nw {
namespace {

using namespace std::chrono_literals;

// A name no other test run on this host uses at the same time.
std::string TestAdapter(const char* what) {
  return std::string("nw-test-") + what + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The lock held by another thread of this process: what a second run sees, on every platform.
TEST(RunLockTest, HeldLockIsRefusedThenFreeAfterItsHolderEnds) {
  const std::string adapter = TestAdapter("thread");
  std::atomic<bool> taken{false};
  std::atomic<bool> done{false};
  std::thread holder([&] {
    const RunLock lock = RunLock::Take(adapter, 0ms);
    taken = lock.state() == RunLock::State::kTaken;
    while (!done) std::this_thread::sleep_for(1ms);
  });
  while (!taken) std::this_thread::sleep_for(1ms);

  const RunLock second = RunLock::Take(adapter, 30ms);
  EXPECT_EQ(second.state(), RunLock::State::kHeld);
  const RunLock other = RunLock::Take(adapter + "-other", 0ms);
  EXPECT_EQ(other.state(), RunLock::State::kTaken) << "another adapter's lock is its own";

  done = true;
  holder.join();
  const RunLock again = RunLock::Take(adapter, 0ms);
  EXPECT_EQ(again.state(), RunLock::State::kTaken);
  std::remove(again.name().c_str());
  std::remove(other.name().c_str());
}

#ifndef _WIN32
// Two processes: the second names the first's process id, and takes the lock once it has ended.
TEST(RunLockTest, SecondProcessNamesTheHolder) {
  const std::string adapter = TestAdapter("process");
  int toParent[2];
  int toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const RunLock lock = RunLock::Take(adapter, 0ms);
    const char state = lock.state() == RunLock::State::kTaken ? 'T' : 'F';
    char go = 0;
    const bool told = write(toParent[1], &state, 1) == 1 && read(toChild[0], &go, 1) == 1;
    _exit(told ? 0 : 1);
  }
  char state = 0;
  ASSERT_EQ(read(toParent[0], &state, 1), 1);
  ASSERT_EQ(state, 'T');

  const RunLock second = RunLock::Take(adapter, 30ms);
  EXPECT_EQ(second.state(), RunLock::State::kHeld);
  EXPECT_EQ(second.holder(), static_cast<long>(child));

  const char go = 'G';
  ASSERT_EQ(write(toChild[1], &go, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  const RunLock again = RunLock::Take(adapter, 0ms);
  EXPECT_EQ(again.state(), RunLock::State::kTaken) << "the lock goes with the process that held it";
  std::remove(again.name().c_str());
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}
#endif

}  // namespace
}  // namespace nw
