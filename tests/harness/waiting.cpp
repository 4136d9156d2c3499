// Waiting, in bounded time, for something to happen.
#include "harness/waiting.h"

#include <signal.h>

void sleepFor(Millis duration) { std::this_thread::sleep_for(duration); }

bool waitUntil(const std::function<bool()>& condition, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // Looked at only after a failed check: even a zero timeout tries the condition once.
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    sleepFor(Millis(20));
  }
  return true;
}

// thread_ is declared last, so the mutex, flags and list exist before watch uses them.
Watchdog::Watchdog(Millis limit) : thread_([this, limit] { watch(limit); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Watchdog::guard(pid_t group) {
  std::lock_guard<std::mutex> lock(mutex_);
  groups_.push_back(group);
}

bool Watchdog::fired() {
  std::lock_guard<std::mutex> lock(mutex_);
  return fired_;
}

void Watchdog::watch(Millis limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait lets go of the mutex, so guard can add groups meanwhile; it gives false only if the
  // limit passes with done_ still unset.
  if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
    fired_ = true;
    for (pid_t group : groups_) {
      kill(-group, SIGKILL);
    }
  }
}
