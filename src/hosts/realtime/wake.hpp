#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plonk {

// The one thing a waiting game thread sleeps on: the clock's deadlines, the player's return,
// the keys posted to the inbox and the end of the session all wake it here, so that ending a
// session is one Quit, whatever the thread is waiting for. Thread-safe.
class Wake {
 public:
  using Lock = std::unique_lock<std::mutex>;

  // For changes a waiter's condition reads under the lock.
  Lock Hold() { return Lock(mutex_); }
  // Wakes every waiter to look at its condition again. Call it after the change, lock released.
  void Notify() {
    { std::lock_guard lock(mutex_); }  // a waiter between its check and its sleep sees it
    changed_.notify_all();
  }
  // Ends every wait, now and later.
  void Quit() {
    {
      std::lock_guard lock(mutex_);
      quitting_.store(true);
    }
    changed_.notify_all();
  }
  bool Quitting() const { return quitting_.load(); }

  // With lock held: sleeps until done() holds, Quit is called or the deadline passes; returns
  // done()'s last value.
  template <class Done>
  bool SleepUntil(Lock& lock, std::chrono::steady_clock::time_point deadline, Done done) {
    changed_.wait_until(lock, deadline, [&] { return Quitting() || done(); });
    return done();
  }
  // With lock held: sleeps until done() holds or Quit is called.
  template <class Done>
  void Sleep(Lock& lock, Done done) {
    changed_.wait(lock, [&] { return Quitting() || done(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> quitting_{false};
};

}  // namespace plonk
