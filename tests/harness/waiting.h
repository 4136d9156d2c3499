// Waiting, in bounded time, for something to happen.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using Millis = std::chrono::milliseconds;

// Not pause(): that is POSIX's wait for a signal, which would hang a test
// that called it without an argument.
void sleepFor(Millis duration);
// Polls until the condition holds; false if it did not within the timeout.
bool waitUntil(const std::function<bool()>& condition, Millis timeout = Millis(10000));

// Kills the process groups it guards if it is not destroyed within a limit:
// a bound for waits that have none of their own, such as an X request to a
// server that has stopped answering.
class Watchdog {
 public:
  explicit Watchdog(Millis limit);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void guard(pid_t group);
  // Whether the limit was reached and the groups killed.
  bool fired();

 private:
  void watch(Millis limit);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool fired_ = false;
  std::vector<pid_t> groups_;
  std::thread thread_;
};
