/*
 * Takes the run lock as a named global mutex, waiting up to the given time, and closes the handle
 * unless the lock was taken.
 */
#include <windows.h>

#include "run_lock.h"

namespace nw {
namespace {

std::wstring MutexName(const std::string& adapter) {
  std::wstring name = L"Global\\nodewright-run-";
  for (char c : adapter) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    // Any byte other than a letter, digit, '.', '-' or '_' becomes '_'. Two adapter names that
    // differ only in such bytes therefore share one mutex.
    name += plain ? static_cast<wchar_t>(c) : L'_';
  }
  return name;
}

}  // namespace

RunLock RunLock::Take(const std::string& adapter, std::chrono::milliseconds wait) {
  RunLock lock;
  const std::wstring name = MutexName(adapter);
  lock.name_.assign(name.begin(), name.end());  // plain ASCII by construction
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    lock.error_ = static_cast<int>(GetLastError());
    return lock;
  }
  lock.handle_ = reinterpret_cast<std::intptr_t>(mutex);
  // If the wait neither takes the mutex nor times out, the state stays kError.
  switch (WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()))) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its holder ended without letting go: ours now
      lock.state_ = State::kTaken;
      return lock;
    case WAIT_TIMEOUT:
      lock.state_ = State::kHeld;
      break;
    default:
      lock.error_ = static_cast<int>(GetLastError());
      break;
  }
  lock.Release();
  return lock;
}

void RunLock::Release() {
  if (handle_ == -1) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  // Only a taken mutex is released. A timed-out or failed one is just closed.
  if (state_ == State::kTaken) ReleaseMutex(mutex);
  CloseHandle(mutex);
  handle_ = -1;
}

}  // namespace nw
