// The keyboard queue: a ring of key texts filled by the keyboard source, drained by the poll.
#include "console/key_queue.hpp"

namespace divesim {

void KeyQueue::push_key(std::string_view key_text) {
  {
    const MutexLock lock(mutex_);
    ++presses_;
    // An empty text would read back as "no key" from poll(), so it only counts as a key going
    // down, like report_key_down.
    if (!key_text.empty()) {
      if (count_ == capacity) {
        ++dropped_;
      } else {
        ring_[(head_ + count_) % capacity] = key_text;
        ++count_;
      }
    }
  }
  key_down_.notify_all();
}

void KeyQueue::report_key_down() {
  {
    const MutexLock lock(mutex_);
    ++presses_;
  }
  key_down_.notify_all();
}

std::string KeyQueue::poll() {
  const MutexLock lock(mutex_);
  if (count_ == 0) {
    return {};
  }
  std::string key_text = std::move(ring_[head_]);
  ring_[head_].clear();
  head_ = (head_ + 1) % capacity;
  --count_;
  ++taken_;
  return key_text;
}

std::size_t KeyQueue::size() const {
  const MutexLock lock(mutex_);
  return count_;
}

void KeyQueue::wait_for_queued_key(std::chrono::steady_clock::time_point deadline) const {
  MutexLock lock(mutex_);
  while (count_ == 0) {
    if (key_down_.wait_until(lock.native(), deadline) == std::cv_status::timeout) {
      return;
    }
  }
}

bool KeyQueue::wait_is_over() const {
  const MutexLock lock(mutex_);
  return presses_ != wait_began_at_;
}

std::uint64_t KeyQueue::presses() const {
  const MutexLock lock(mutex_);
  return presses_;
}

std::uint64_t KeyQueue::taken() const {
  const MutexLock lock(mutex_);
  return taken_;
}

std::uint64_t KeyQueue::dropped() const {
  const MutexLock lock(mutex_);
  return dropped_;
}

}  // namespace divesim
