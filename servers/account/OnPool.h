#pragma once
// Runs a blocking call (a database call) on a thread pool and resumes the awaiting coroutine on
// its own executor with the result (or the exception).
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace accountserver {

template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> onPool(boost::asio::thread_pool& pool, F f) {
  using R = std::invoke_result_t<F&>;
  co_return co_await boost::asio::co_spawn(
      pool, [f = std::move(f)]() mutable -> boost::asio::awaitable<R> { co_return f(); }, boost::asio::use_awaitable);
}

}  // namespace accountserver
