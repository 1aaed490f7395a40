/*
 * Spreads numbered jobs over waiting threads and the calling one. run publishes a batch under
 * mutex_ and raises generation_ to wake the workers; threads then claim one index after another in
 * takeJobs until none is left, and run waits until finished_ reaches jobs_. Jobs may finish in any
 * order, and runMutex_ keeps batches apart.
 */
#include "workflow/core/workerpool.h"

#include <algorithm>
#include <sched.h>

unsigned WorkerPool::usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool &WorkerPool::shared()
{
    // More threads than this gain little on a keystroke's work and cost memory bandwidth.
    static WorkerPool pool(std::min(usableCores(), 8u));
    return pool;
}

WorkerPool::WorkerPool(unsigned threads)
{
    // Counting starts at 1 because the caller is a thread too: 8 gives 7 workers, and 0 or 1 gives
    // none.
    for (unsigned i = 1; i < threads; ++i)
        workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

void WorkerPool::takeJobs()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_ < jobs_) {
        const std::size_t i = next_++;
        const auto *job = job_;
        // The job runs unlocked, so that other threads can claim indices meanwhile.
        lock.unlock();
        (*job)(i);
        lock.lock();
        if (++finished_ == jobs_)
            done_.notify_all();
    }
}

void WorkerPool::work()
{
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_)
                return;
            // A worker that wakes after its batch is used up finds next_ at jobs_ and simply waits
            // again.
            seen = generation_;
        }
        takeJobs();
    }
}

void WorkerPool::run(WorkerPool *pool, std::size_t n, const std::function<void(std::size_t)> &job)
{
    if (pool && n > 1)
        pool->run(n, job);
    else
        for (std::size_t i = 0; i < n; ++i)
            job(i);
}

void WorkerPool::run(std::size_t n, const std::function<void(std::size_t)> &job)
{
    if (n == 0)
        return;
    if (n == 1 || workers_.empty()) {
        for (std::size_t i = 0; i < n; ++i)
            job(i);
        return;
    }
    // A job must not call run on this pool with several indices: it would wait here for its own
    // batch.
    std::lock_guard<std::mutex> runLock(runMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        jobs_ = n;
        next_ = 0;
        finished_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    takeJobs();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == jobs_; });
    job_ = nullptr;
}
