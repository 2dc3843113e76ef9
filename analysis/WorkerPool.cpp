/*
 * Runs one job at a time on the caller and on the first helpers pool threads. TryRun publishes the
 * job under m_lock: the function's address, the counts wanted and running, and a new job number.
 * Each Loop with an index below m_wanted runs it once, keeps the first exception and counts
 * m_running down. TryRun waits for zero before returning, because the threads hold a pointer to
 * the caller's function.
 */
#include "analysis/WorkerPool.h"

#include <system_error>

CWorkerPool& CWorkerPool::Shared()
{
    // Never destroyed: a job still running on some thread while the process
    // ends must not meet a pool that is gone. The waiting threads end with
    // the process.
    static CWorkerPool* const pool = new CWorkerPool;
    return *pool;
}

CWorkerPool::~CWorkerPool()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

int CWorkerPool::ThreadCount()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_threads.size());
}

void CWorkerPool::Loop(int index)
{
    // seen keeps a thread from running one job twice when it wakes again before the next.
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [&] { return m_quit || (m_job != seen && index < m_wanted); });
        if (m_quit)
            return;
        seen = m_job;
        const std::function<void()>* work = m_work;
        lock.unlock();
        std::exception_ptr error;
        try {
            (*work)();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !m_error)
            m_error = error;
        if (--m_running == 0)
            m_idle.notify_all();
    }
}

bool CWorkerPool::TryRun(int helpers, const std::function<void()>& work)
{
    // With try_to_lock a second caller gets false at once instead of waiting.
    std::unique_lock<std::mutex> job(m_jobLock, std::try_to_lock);
    if (!job.owns_lock())
        return false;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        while (static_cast<int>(m_threads.size()) < helpers) {
            try {
                const int index = static_cast<int>(m_threads.size());
                m_threads.emplace_back([this, index] { Loop(index); });
            } catch (const std::system_error&) {
                if (m_threads.empty())
                    return false;
                // When a thread cannot be started but some exist, the job runs with those already
                // made.
                helpers = static_cast<int>(m_threads.size());
            }
        }
        m_work = &work;
        m_wanted = helpers;
        m_running = helpers;
        m_error = nullptr;
        ++m_job;
    }
    m_wake.notify_all();
    std::exception_ptr error;
    try {
        work();
    } catch (...) {
        error = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(m_lock);
    m_idle.wait(lock, [this] { return m_running == 0; });
    m_work = nullptr;
    m_wanted = 0;
    // The caller's own exception takes precedence over a helper's.
    if (!error)
        error = m_error;
    m_error = nullptr;
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    return true;
}
