#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace merx::bridge {

// Runs tasks on background threads. A task never waits for a free thread while fewer than `max_threads`
// exist: the pool grows on demand, so slow calls do not queue behind each other. Only once `max_threads`
// tasks are all running does the next one wait for the first of them to end, which is why calls that wait on
// remote servers get a pool of their own (Dispatcher).
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_threads = 32);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task);
  std::size_t thread_count() const;

 private:
  void work();

  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace merx::bridge
