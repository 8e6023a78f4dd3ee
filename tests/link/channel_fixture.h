// A serial channel of the test's own opened on a line (pseudo-terminal or
// in-process) whose far end the test holds, with hooks that record what the
// receive thread shows them.
#pragma once

#include "line_peer.h"
#include "link/serial.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qlx::test
{

// What the receive thread showed the hooks.
struct SHookRecord {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> chunks;
    unsigned long long lastChunkCycle = 0; // receive cycle that delivered the last chunk
    std::vector<std::string> losses;
    // Extra work of the chunk hook (runs on the receive thread, after the
    // chunk was recorded).
    std::function<void(char*)> onChunk;
};

class ChannelTest : public ::testing::Test
{
protected:
    // Short timings that keep the relations of the real ones: a gap well
    // below the cycle, a take wait above the cycle.
    static SLinkTimings Fast();

    // The line's far end; the line the tests run over unless a fixture
    // wants a particular one.
    virtual std::unique_ptr<ILinePeer> MakePeer() { return MakeLinePeer(); }

    void SetUp() override;
    void TearDown() override;

    // Opens the line with `timings`; fails the test when it cannot.
    void Open(const SLinkTimings& timings = Fast());

    // Waits until the hook has seen `count` chunks since the start of the test.
    bool WaitForChunks(size_t count, int timeoutMs);
    std::vector<std::string> Chunks();

    // Sends `text` and returns once it is stored and the receive thread has
    // begun its next cycle, so its data pulse is gone.
    void StoreAndSettle(const std::string& text);

    struct STake {
        int result = 0;
        std::string text;
        long elapsedMs = 0;
        bool destUntouched = false; // not one byte of the destination was written
    };
    STake Take(int capacity = kSerialBufferSize - 1);

    std::unique_ptr<ILinePeer> m_peer;
    SHookRecord m_hooks;
    // Last: it closes, and its receive thread ends, before the hooks' record
    // goes.
    CSerialChannel m_channel;
};

// Polls `done` until it holds or `timeoutMs` passed.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace qlx::test
