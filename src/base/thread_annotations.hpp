// Clang's thread-safety annotations, checked with -Wthread-safety in the clang builds and empty
// for other compilers, and a mutex and a lock that carry them (libstdc++'s std::mutex has none).
#pragma once

#include <mutex>

// Attributes can be given only by macros.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#if defined(__clang__)
#define DIVESIM_THREAD_ANNOTATION(attribute) __attribute__((attribute))
#else
#define DIVESIM_THREAD_ANNOTATION(attribute)
#endif

// A type whose objects are held and given back, as a mutex is.
#define DIVESIM_CAPABILITY(name) DIVESIM_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a capability for their lifetime, as a lock guard does.
#define DIVESIM_SCOPED_CAPABILITY DIVESIM_THREAD_ANNOTATION(scoped_lockable)
// A member read or written only while `mutex` is held.
#define DIVESIM_GUARDED_BY(mutex) DIVESIM_THREAD_ANNOTATION(guarded_by(mutex))
// A function called only while the mutexes are held, or only while they are not.
#define DIVESIM_REQUIRES(...) DIVESIM_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define DIVESIM_EXCLUDES(...) DIVESIM_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that takes the mutexes, or gives them back.
#define DIVESIM_ACQUIRE(...) DIVESIM_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define DIVESIM_RELEASE(...) DIVESIM_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// NOLINTEND(cppcoreguidelines-macro-usage)

namespace divesim {

class DIVESIM_CAPABILITY("mutex") Mutex {
 public:
  void lock() DIVESIM_ACQUIRE() { mutex_.lock(); }
  void unlock() DIVESIM_RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex for its scope. A condition variable waits through native(): the wait gives the
// mutex up and takes it again before it returns, so it is held wherever the analysis looks.
class DIVESIM_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) DIVESIM_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  MutexLock(MutexLock&&) = delete;
  MutexLock& operator=(MutexLock&&) = delete;
  ~MutexLock() DIVESIM_RELEASE() = default;

  // Gives the mutex back before the scope ends (once).
  void unlock() DIVESIM_RELEASE() { lock_.unlock(); }

  std::unique_lock<std::mutex>& native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace divesim
