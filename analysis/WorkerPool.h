// Threads kept for the grids' work. Starting a thread costs far more than
// waking one that waits (milliseconds against microseconds on a virtual
// machine), and a page's grids take only a few milliseconds, so the threads
// that help the calling one are made once and then wait for the next job.
// No Qt.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CWorkerPool {
public:
    // The pool of the process; its threads are made when a job first asks
    // for them and end with the process.
    static CWorkerPool& Shared();

    CWorkerPool() = default;
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;
    // Ends the threads and waits for them (a pool of one's own; no job may
    // be running).
    ~CWorkerPool();

    // Runs work on the calling thread and at the same time on helpers of the
    // pool's threads, and returns when every run has returned. An exception
    // thrown by any run is thrown here (the first one) after that. False,
    // and work not run, when another caller's job holds the pool or its
    // threads cannot be made: the caller then does the work its own way.
    bool TryRun(int helpers, const std::function<void()>& work);

    // Threads the pool holds now.
    int ThreadCount();

private:
    void Loop(int index);

    std::mutex m_jobLock;      // one job at a time
    std::mutex m_lock;         // what follows
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::thread> m_threads;
    const std::function<void()>* m_work = nullptr;
    std::uint64_t m_job = 0;   // counts the jobs handed out
    int m_wanted = 0;          // threads with an index below this run the job
    int m_running = 0;         // of them, the ones not yet done
    std::exception_ptr m_error;
    bool m_quit = false;
};
