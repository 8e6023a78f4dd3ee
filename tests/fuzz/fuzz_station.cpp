// A station with a failing board or a noisy cable sends anything. Its bytes go
// the way the receive thread hands them on: each chunk through start-up
// detection into the accumulator, then taken as a reply and judged by the
// read-back's steps and the value rule.
#include "diag/log.h"
#include "fuzz_support.h"
#include "link/serial.h"
#include "link/serial_internal.h"
#include "protocol/link_state.h"
#include "protocol/settings.h"
#include "protocol/settings_steps.h"
#include "protocol/station_link.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using qlx::fuzz::Require;

namespace
{

constexpr size_t kChunkMax = 2047; // what one read cycle hands on at most

// One chunk as the link's receive thread delivers it: 1 to 2047 bytes, cut at
// a NUL, shown to the link's start-up detector first.
bool DeliverChunk(qlx::CStationLink& link, FuzzedDataProvider& input)
{
    std::string chunk = input.ConsumeRandomLengthString(kChunkMax);
    chunk.resize(std::strlen(chunk.c_str()));
    if (chunk.empty())
        return false;
    qlx::detail::SSerialState& channel = link.Channel().Inner();
    qlx::detail::RxResetPulse(channel.rx);
    qlx::detail::RxDeliverChunk(channel.rx, channel.chunkHook, chunk.data());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nowhere to write: the tool works the same without its log, and a long
    // run must not fill the disk with "Pattern not match.".
    qlx::LogSetFolder("/dev/null/no-log");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // A link of its own for every input: its channel stays closed, so the
    // login line fails at once and a take returns what is there.
    qlx::CStationLink link;
    qlx::CSerialChannel& channel = link.Channel();
    qlx::SLinkTimings timings;
    timings.takeWaitMs = 0; // nobody is sending
    qlx::SerialSetTimings(channel, timings);
    char reply[qlx::kSerialBufferSize] = {};

    // Start-up output: a few chunks, any of which may hold a banner.
    const int startChunks = input.ConsumeIntegralInRange(0, 4);
    for (int k = 0; k < startChunks; ++k)
        DeliverChunk(link, input);
    const qlx::SLinkState state = link.State();
    Require(state.family >= 0 && state.family <= 2, "the family is one of three");
    Require(state.bannerSeen == 0 || state.bannerSeen == 1, "the banner flag is a flag");

    // The read-back, one reply per step the station offers.
    qlx::SBsSettings settings;
    qlx::detail::GateAnswers gates(link);
    for (int step = 0; step < qlx::ReadBackStepCount() && input.remaining_bytes() > 0; ++step) {
        if (!qlx::ReadBackStepOffered(step, gates))
            continue;
        qlx::SerialRead(channel, reply, 2047); // what the command's echo left, as a take would
        const int chunks = input.ConsumeIntegralInRange(1, 3);
        for (int k = 0; k < chunks; ++k)
            DeliverChunk(link, input);
        std::memset(reply, 0, sizeof reply);
        if (qlx::SerialRead(channel, reply, 2047) != 0)
            break;
        Require(std::strlen(reply) <= 2047, "a reply fits the reply buffer");
        if (qlx::JudgeReadBackReply(link, step, reply, settings) == qlx::EReplyVerdict::kEnd)
            break;
    }

    // The value rule on its own, with a key of the fuzzer's choosing.
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string text = input.ConsumeRemainingBytesAsString();
    const int32_t value = qlx::ValueAfterKey(text.c_str(), key.c_str());
    if (std::strstr(text.c_str(), key.c_str()) == nullptr)
        Require(value == 0, "no key, no value");
    return 0;
}
