// The signal thread: SIGINT and SIGTERM, taken with sigwait.
#include "platform/desktop/signal_watcher.hpp"

#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <utility>

namespace divesim {

SignalWatcher::SignalWatcher(std::function<void()> on_signal, std::function<void()> end_at_once)
    : on_signal_(std::move(on_signal)), end_at_once_(std::move(end_at_once)) {
  sigemptyset(&signals_);
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      sigaddset(&signals_, signal_number);
      wake_signal_ = signal_number;
    }
  }
  if (wake_signal_ == 0) {
    return;
  }
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  thread_ = std::thread([this] { watch(); });
}

SignalWatcher::~SignalWatcher() {
  if (thread_.joinable()) {
    stopping_ = true;
    pthread_kill(thread_.native_handle(), wake_signal_);
    thread_.join();
  }
}

void SignalWatcher::watch() {
  for (;;) {
    int signal_number = 0;
    if (sigwait(&signals_, &signal_number) != 0) {
      continue;
    }
    if (stopping_) {
      return;
    }
    on_signal_();
    // The normal way out has a short while; a display that no longer answers may hold it up
    // for good. A second signal, or the grace time running out, ends the process here.
    timespec grace{0, grace_ms * 1'000'000L};
    int result = -1;
    do {
      result = sigtimedwait(&signals_, nullptr, &grace);
    } while (result == -1 && errno == EINTR);
    if (stopping_) {
      return;
    }
    end_at_once_();
  }
}

}  // namespace divesim
