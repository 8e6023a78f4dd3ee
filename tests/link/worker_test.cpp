// One-shot workers: they run at once on their own thread, and the window can
// wait for them to finish.
#include "link/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qlx
{
namespace
{

// The mutex guards the other fields, and the one condition variable serves both directions: the
// worker signals started, the test signals release.
struct SGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool release = false;
    std::thread::id ranOn;
    std::chrono::steady_clock::time_point ranAt;
};

// Runs on the worker's thread. The wait gives up the mutex while it blocks, so the test can read
// the fields and Release can lock.
void HoldUntilReleased(SGate& gate)
{
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.started = true;
    gate.ranOn = std::this_thread::get_id();
    gate.ranAt = std::chrono::steady_clock::now();
    gate.cv.notify_all();
    gate.cv.wait(lock, [&] { return gate.release; });
}

void Release(SGate& gate)
{
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.release = true;
    gate.cv.notify_all();
}

TEST(WorkerTest, RunsAtOnceOnItsOwnThreadAndTheWindowCanWaitForIt)
{
    SGate gate;
    const auto start = std::chrono::steady_clock::now();
    // Returns while the worker is held.
    ASSERT_TRUE(StartWorker([&gate] { HoldUntilReleased(gate); }, 0));
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(5), [&] { return gate.started; }));
        EXPECT_NE(gate.ranOn, std::this_thread::get_id());
    }
    // The lock's block has ended by here, since Release takes the same non-recursive mutex.
    EXPECT_EQ(WorkersRunning(), 1);
    EXPECT_FALSE(WorkersWaitIdle(50));
    Release(gate);
    EXPECT_TRUE(WorkersWaitIdle(5000));
    EXPECT_EQ(WorkersRunning(), 0);
    // ranAt is stamped before the hold, so the time spent held does not count towards the second.
    EXPECT_LT(gate.ranAt - start, std::chrono::seconds(1));
}

TEST(WorkerTest, DelayComesBeforeTheFunctionAndNoFunctionRunsNothing)
{
    SGate gate;
    // Set before the worker exists, so its wait returns at once; nothing here calls Release.
    gate.release = true;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartWorker([&gate] { HoldUntilReleased(gate); }, 100));
    // An empty function is still accepted with true, and must not keep the workers from going
    // idle.
    ASSERT_TRUE(StartWorker(nullptr, 0));
    ASSERT_TRUE(WorkersWaitIdle(5000));
    EXPECT_TRUE(gate.started);
    EXPECT_GE(gate.ranAt - start, std::chrono::milliseconds(100));
}

} // namespace
} // namespace qlx
