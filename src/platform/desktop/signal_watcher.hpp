// Waits for SIGINT and SIGTERM on a thread of its own, so that they end the program cleanly.
#pragma once

#include <csignal>

#include <atomic>
#include <functional>
#include <thread>

namespace divesim {

// Takes SIGINT and SIGTERM off every thread and waits for them on one of its own, which calls
// `on_signal`, the normal way to end the run. If the process is still there `grace_ms` later
// (the event loop is stuck in a display that does not answer, say), or another of the signals
// comes, the watcher calls `end_at_once`, which ends the process and does not return. Only signals
// whose disposition is the default are taken: a SIGINT that the starting shell chose to ignore (a
// background job) stays ignored. Must be created before any other thread starts, so that all of
// them inherit the blocked signals.
class SignalWatcher {
 public:
  static constexpr long grace_ms = 400;

  SignalWatcher(std::function<void()> on_signal, std::function<void()> end_at_once);
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;
  SignalWatcher(SignalWatcher&&) = delete;
  SignalWatcher& operator=(SignalWatcher&&) = delete;
  // The signals stay blocked: one arriving after this is left pending while the process ends.
  ~SignalWatcher();

 private:
  void watch();

  std::function<void()> on_signal_;
  std::function<void()> end_at_once_;
  sigset_t signals_{};
  int wake_signal_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace divesim
