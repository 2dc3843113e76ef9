// The threads kept for the grids' work: every run happens, on distinct
// threads, the pool grows to what a job asks, serves one job at a time, and
// hands an exception back to the caller.
#include "analysis/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

TEST(WorkerPool, RunsTheWorkOnTheCallerAndEachHelperAtOnce)
{
    CWorkerPool pool;
    for (const int helpers : {0, 1, 3, 2}) {
        std::mutex lock;
        std::multiset<std::thread::id> threads;
        const bool ran = pool.TryRun(helpers, [&] {
            const std::lock_guard<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
        });
        ASSERT_TRUE(ran) << helpers << " helpers";
        EXPECT_EQ(threads.size(), static_cast<std::size_t>(helpers) + 1) << helpers << " helpers";
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
        EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), threads.size());
    }
    // The threads made for the largest job are kept.
    EXPECT_EQ(pool.ThreadCount(), 3);
}

// The helpers truly run alongside: a run that waits for all the others
// returns only because they run at the same time.
TEST(WorkerPool, HelpersRunAlongsideTheCaller)
{
    CWorkerPool pool;
    std::atomic<int> arrived{0};
    ASSERT_TRUE(pool.TryRun(2, [&] {
        arrived.fetch_add(1);
        while (arrived.load() < 3)
            std::this_thread::yield();
    }));
    EXPECT_EQ(arrived.load(), 3);
}

TEST(WorkerPool, AnotherCallerWhileAJobRunsIsTurnedAway)
{
    CWorkerPool pool;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::atomic<bool> first{true};
    auto job = std::async(std::launch::async, [&] {
        return pool.TryRun(1, [&] {
            if (first.exchange(false))
                started.set_value();
            go.wait();
        });
    });
    started.get_future().wait();
    bool ranSecond = false;
    EXPECT_FALSE(pool.TryRun(1, [&] { ranSecond = true; }));
    EXPECT_FALSE(ranSecond);
    release.set_value();
    EXPECT_TRUE(job.get());
    // Free again.
    EXPECT_TRUE(pool.TryRun(1, [] {}));
}

TEST(WorkerPool, AnExceptionOfAHelperReachesTheCallerAfterAllRuns)
{
    CWorkerPool pool;
    std::atomic<int> runs{0};
    const std::thread::id caller = std::this_thread::get_id();
    EXPECT_THROW(pool.TryRun(2,
                             [&] {
                                 runs.fetch_add(1);
                                 if (std::this_thread::get_id() != caller)
                                     throw std::runtime_error("helper failed");
                             }),
                 std::runtime_error);
    EXPECT_EQ(runs.load(), 3);
    runs = 0;
    EXPECT_TRUE(pool.TryRun(2, [&] { runs.fetch_add(1); }));
    EXPECT_EQ(runs.load(), 3);
}

} // namespace
