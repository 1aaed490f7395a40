#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that share out numbered jobs and return when every one is done, so that a
// slot can spread its work over the cores and still finish before it returns. The caller's
// thread works too. Jobs get plain data and must not touch widgets.
class WorkerPool {
public:
    // One thread per core this process may run on (the caller's among them), at most eight.
    static WorkerPool &shared();
    static unsigned usableCores();

    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Threads that run jobs, the caller's included.
    unsigned size() const { return unsigned(workers_.size()) + 1; }
    // Runs job(0) … job(n - 1), each once, and returns when all have returned.
    void run(std::size_t n, const std::function<void(std::size_t)> &job);

    // Runs job(0) … job(n - 1) over pool, or on the caller's thread where there is no pool or
    // only one job.
    static void run(WorkerPool *pool, std::size_t n, const std::function<void(std::size_t)> &job);

private:
    void work();
    void takeJobs();

    std::vector<std::thread> workers_;
    std::mutex runMutex_; // one run at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)> *job_ = nullptr;
    std::size_t jobs_ = 0;
    std::size_t next_ = 0;
    std::size_t finished_ = 0;
    unsigned long generation_ = 0;
    bool quit_ = false;
};
