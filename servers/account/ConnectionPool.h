#pragma once
// Database connections shared by many threads: a call borrows an idle connection (or opens one
// while fewer than the limit exist, or waits), uses it alone and gives it back. A connection that
// is no longer healthy is dropped on return, so the next call opens a fresh one.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace accountserver {

template <class Connection>
class ConnectionPool {
 public:
  using Open = std::function<std::unique_ptr<Connection>()>;
  using Healthy = std::function<bool(Connection&)>;

  ConnectionPool(int limit, Open open, Healthy healthy = [](Connection&) { return true; })
      : limit_(limit < 1 ? 1 : limit), open_(std::move(open)), healthy_(std::move(healthy)) {}

  template <class F>
  auto with(F&& f) {
    std::unique_ptr<Connection> c;
    {
      std::unique_lock lock(mutex_);
      free_.wait(lock, [&] { return !idle_.empty() || opened_ < limit_; });
      if (!idle_.empty()) {
        c = std::move(idle_.back());
        idle_.pop_back();
      } else {
        ++opened_;
      }
    }
    struct GiveBack {
      ConnectionPool& pool;
      std::unique_ptr<Connection>& c;
      ~GiveBack() {
        std::lock_guard lock(pool.mutex_);
        if (c && pool.healthy_(*c)) pool.idle_.push_back(std::move(c));
        else --pool.opened_;
        pool.free_.notify_one();
      }
    } giveBack{*this, c};
    if (!c) c = open_();
    return f(*c);
  }

 private:
  const int limit_;
  Open open_;
  Healthy healthy_;
  std::mutex mutex_;
  std::condition_variable free_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int opened_ = 0;
};

}  // namespace accountserver
