#pragma once
// A list of handlers that can be added and removed while the owner raises it: button clicks,
// value changes, camera hooks. A handler added or removed during a raise takes effect at the next.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;
  using Id = size_t;

  Id addListener(Handler handler) {
    handlers_.emplace_back(next_, std::move(handler));
    return next_++;
  }
  void removeListener(Id id) { std::erase_if(handlers_, [id](const auto& h) { return h.first == id; }); }
  void removeAllListeners() { handlers_.clear(); }
  size_t listenerCount() const { return handlers_.size(); }

  void invoke(Args... args) const {
    auto copy = handlers_;
    for (auto& [id, handler] : copy) handler(args...);
  }

 private:
  std::vector<std::pair<Id, Handler>> handlers_;
  Id next_ = 1;
};

}  // namespace engine
