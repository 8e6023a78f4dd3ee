// The simulated base station: its thread, its power cycle and its line.
#include "sim/sim_station.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "sim/sim_frames.h"
#include "sim/sim_line.h"
#include "sim/sim_replies.h"

namespace qlx::sim
{

namespace
{

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// While nobody holds the port a pseudo-terminal cannot tell when it is
// opened; look this often.
constexpr int kIdleCheckMs = 10;
// The longest the thread sleeps with nothing due, so that a missed wake-up
// costs at most this much.
constexpr int kLongestSleepMs = 1000;
// Quiet time after power-on noise, longer than the tool's 500 ms gap that
// ends a read cycle: the noise (with its zero bytes) ends up in a chunk of its
// own and does not hide the banner.
constexpr int kNoiseQuietMs = 700;
// Boot chatter to banner, and banner to the rest of its line: the rest comes
// in a write of its own, as a real station's start-up output does.
constexpr int kBannerAfterChatterMs = 100;
constexpr int kBannerTailPauseMs = 30;
// From the last answer before a scripted restart to the restart.
constexpr int kRestartPauseMs = 50;
// A write to a port that nobody reads gives up after this long.
constexpr int kWriteWaitMs = 200;

constexpr char kChatter[] = "\r\nBS boot 1.07\r\nRAM 64M ok\r\nRadio init ok\r\n"
                            "Loading firmware...\r\n";
constexpr char kNoise[] = "\x00\xff\xfe\x00\x80\x13\x00~\x00\xf0";
constexpr char kBannerTail[] = " (build 18)\r\n";
constexpr char kEnterSystemMode[] = "Enter system mode\r\n";
constexpr char kLoginRefused[] = "Login incorrect\r\n";

enum class EPower { Off, Booting, AwaitLogin, Command, HungUp };

struct SAction {
    Clock::time_point due;
    std::function<void()> run;
};

} // namespace

struct SimStation::Impl {
    explicit Impl(SimOptions o) : options(std::move(o)), values(options.values) {}

    const SimOptions options;

    // Guards everything the accessors read.
    mutable std::mutex dataLock;
    std::string devicePath;
    SimValues values;
    std::vector<SimLine> lines;
    std::string bytes;
    std::atomic<bool> loggedIn{false};
    size_t forgottenLines = 0; // lines dropped by ForgetReceived, for the answers' times
    double startUpMs = 0;

    // The line; set by Start before the thread runs, dropped by Stop after
    // it ended.
    std::unique_ptr<ISimLine> line;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> restartRequested{false};

    // Station thread only.
    EPower power = EPower::Off;
    bool portHeld = false;
    std::string partialLine;
    size_t lineNumber = 0; // of the line being answered, counted from Start
    std::vector<SAction> queue;
    int commands = 0;
    bool restartDone = false;
    std::mt19937 frameRng{static_cast<std::mt19937::result_type>(
        options.usbAdapterSeed >= 0 ? options.usbAdapterSeed : 0)};

    void Run();
    void Wake()
    {
        if (line)
            line->Wake();
    }
    void Write(const std::string& text)
    {
        if (line)
            line->Write(text, kWriteWaitMs);
    }
    void At(Clock::time_point due, std::function<void()> run)
    {
        queue.push_back({due, std::move(run)});
    }
    void RunDueActions();
    int MsToNextAction() const;
    void PowerOff();
    void PowerOnAt(Clock::time_point when);
    void HangUp();
    void OnBytes(const char* data, size_t n);
    void OnLine(const std::string& line);
    Clock::time_point Answer(const std::string& text);
    Clock::time_point SendBurst(Clock::time_point at, const std::string& bytes, bool endsAnswer);
};

void SimStation::Impl::RunDueActions()
{
    // Actions may add actions or clear the queue (power cycle), so take the
    // earliest due one at a time.
    for (;;) {
        auto now = Clock::now();
        size_t best = queue.size();
        for (size_t i = 0; i < queue.size(); ++i) {
            if (queue[i].due <= now && (best == queue.size() || queue[i].due < queue[best].due))
                best = i;
        }
        if (best == queue.size())
            return;
        std::function<void()> run = std::move(queue[best].run);
        queue.erase(queue.begin() + static_cast<long>(best));
        run();
    }
}

int SimStation::Impl::MsToNextAction() const
{
    int wait = kLongestSleepMs;
    auto now = Clock::now();
    for (const SAction& a : queue) {
        auto ms = std::chrono::duration_cast<Ms>(a.due - now).count() + 1;
        if (ms < wait)
            wait = ms < 0 ? 0 : static_cast<int>(ms);
    }
    return wait;
}

void SimStation::Impl::PowerOff()
{
    queue.clear();
    power = EPower::Off;
    loggedIn = false;
}

void SimStation::Impl::PowerOnAt(Clock::time_point when)
{
    const auto began = Clock::now();
    At(when, [this, began] {
        power = EPower::Booting;
        auto now = Clock::now();
        auto chatterAt = now;
        if (options.noiseBeforeBanner) {
            Write(std::string(kNoise, sizeof kNoise - 1));
            chatterAt += Ms(kNoiseQuietMs);
        }
        At(chatterAt, [this, began] {
            Write(kChatter);
            At(Clock::now() + Ms(kBannerAfterChatterMs), [this, began] {
                Write(SimBanner(options.family) + options.version);
                power = EPower::AwaitLogin;
                {
                    std::lock_guard lock(dataLock);
                    startUpMs +=
                        std::chrono::duration<double, std::milli>(Clock::now() - began).count();
                }
                At(Clock::now() + Ms(kBannerTailPauseMs), [this] { Write(kBannerTail); });
            });
        });
    });
}

void SimStation::Impl::HangUp()
{
    PowerOff();
    power = EPower::HungUp;
    line->HangUp();
}

// Answers the line being handled. Returns when the answer's last byte is due.
Clock::time_point SimStation::Impl::Answer(const std::string& text)
{
    const auto at = Clock::now() + Ms(options.replyDelayMs);
    if (options.splitReplyPauseMs > 0 && text.size() > 1) {
        size_t half = text.size() / 2;
        SendBurst(at, text.substr(0, half), false);
        return SendBurst(at + Ms(options.splitReplyPauseMs), text.substr(half), true);
    }
    return SendBurst(at, text, true);
}

// Writes `bytes` at `at`, or in an adapter's frames from then on. When the
// burst ends the answer, its last byte gives the line its answer time.
// Returns when the last byte is due.
Clock::time_point SimStation::Impl::SendBurst(Clock::time_point at, const std::string& bytes,
                                              bool endsAnswer)
{
    std::vector<SimFrame> frames;
    if (options.usbAdapterSeed >= 0)
        frames = SimUsbFrames(bytes, frameRng);
    else
        frames.push_back({0, bytes});
    for (size_t i = 0; i < frames.size(); ++i) {
        at += Ms(frames[i].afterMs);
        const bool last = endsAnswer && i + 1 == frames.size();
        At(at, [this, piece = std::move(frames[i].bytes), last, number = lineNumber] {
            Write(piece);
            if (last) {
                std::lock_guard lock(dataLock);
                if (number >= forgottenLines && number - forgottenLines < lines.size()) {
                    SimLine& line = lines[number - forgottenLines];
                    line.answerMs =
                        std::chrono::duration<double, std::milli>(Clock::now() - line.at).count();
                }
            }
        });
    }
    return at;
}

void SimStation::Impl::OnBytes(const char* data, size_t n)
{
    auto now = Clock::now();
    std::vector<std::pair<size_t, std::string>> complete; // with their numbers
    {
        std::lock_guard lock(dataLock);
        bytes.append(data, n);
        for (size_t i = 0; i < n; ++i) {
            partialLine.push_back(data[i]);
            if (data[i] == '\n') {
                lines.push_back({now, partialLine});
                complete.emplace_back(forgottenLines + lines.size() - 1, std::move(partialLine));
                partialLine.clear();
            }
        }
    }
    if (options.echo && power != EPower::Off)
        Write(std::string(data, n));
    for (const auto& [number, line] : complete) {
        if (power == EPower::HungUp)
            return;
        lineNumber = number;
        OnLine(line);
    }
}

void SimStation::Impl::OnLine(const std::string& line)
{
    if (power == EPower::Off || power == EPower::Booting)
        return;
    if (line == SimLoginLine(options.version)) {
        power = EPower::Command;
        loggedIn = true;
        Answer(kEnterSystemMode);
        return;
    }
    if (line.find(" admin ") != std::string::npos) {
        Answer(kLoginRefused);
        return;
    }
    if (power != EPower::Command)
        return; // before the login the station takes no commands

    std::string command = line;
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.pop_back();
    if (command.empty())
        return;
    if (options.hangUpAfterCommands >= 0 && commands >= options.hangUpAfterCommands) {
        HangUp();
        return;
    }
    ++commands;

    std::optional<int> param = SimCommandParam(command);
    auto custom = options.customReplies.find(command);
    bool keep = options.ignoreSets || (param && options.ignoreSetParams.count(*param) != 0);
    std::string answer;
    {
        std::lock_guard lock(dataLock);
        answer = SimAnswer(command, values, keep);
    }
    auto answered = Clock::now() + Ms(options.replyDelayMs + options.splitReplyPauseMs);
    if (custom != options.customReplies.end())
        answered = Answer(custom->second);
    else if (!param || options.silentParams.count(*param) == 0)
        answered = Answer(answer);

    if (options.restartAfterCommands >= 0 && !restartDone &&
        commands >= options.restartAfterCommands) {
        restartDone = true;
        At(answered + Ms(kRestartPauseMs), [this] {
            PowerOff();
            PowerOnAt(Clock::now() + Ms(options.powerOnDelayMs));
        });
    }
}

void SimStation::Impl::Run()
{
    std::string received;
    while (!stop) {
        RunDueActions();
        if (restartRequested.exchange(false) && power != EPower::HungUp && portHeld) {
            PowerOff();
            PowerOnAt(Clock::now() + Ms(options.powerOnDelayMs));
            continue;
        }
        if (power == EPower::HungUp) {
            line->WaitIdle(kLongestSleepMs);
            continue;
        }
        if (!portHeld) {
            if (line->PortHeld()) {
                portHeld = true;
                PowerOnAt(Clock::now() + Ms(options.powerOnDelayMs));
                continue;
            }
            line->WaitIdle(kIdleCheckMs);
            continue;
        }

        switch (line->Wait(MsToNextAction(), received)) {
        case ISimLine::EEvent::kBytes:
            OnBytes(received.data(), received.size());
            break;
        case ISimLine::EEvent::kPortClosed: {
            // The tool closed the port: the station waits, off, for the next
            // open, and powers on again then.
            portHeld = false;
            PowerOff();
            line->Flush();
            std::lock_guard lock(dataLock);
            partialLine.clear();
            break;
        }
        case ISimLine::EEvent::kNothing:
            break;
        }
    }
}

SimStation::SimStation(SimOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

SimStation::~SimStation()
{
    Stop();
}

bool SimStation::Start(std::string* error)
{
    Impl& s = *m_impl;
    if (s.thread.joinable() || s.line) {
        if (error != nullptr)
            *error = "the station is already started";
        return false;
    }
    std::unique_ptr<ISimLine> line;
    if (s.options.inProcess)
        line = OpenInProcessLine();
    else if (s.options.ptyMaster >= 0)
        line = OpenPtyLineOn(s.options.ptyMaster, s.options.ptyPortName, error);
    else
        line = OpenPtyLine(error);
    if (!line)
        return false;
    {
        std::lock_guard lock(s.dataLock);
        s.devicePath = line->PortName();
    }
    s.line = std::move(line);
    s.stop = false;
    s.thread = std::thread([&s] { s.Run(); });
    return true;
}

void SimStation::Stop()
{
    Impl& s = *m_impl;
    if (s.thread.joinable()) {
        s.stop = true;
        s.Wake();
        s.thread.join();
    }
    // Hangs the line up: a program holding the port sees it lost.
    s.line.reset();
    s.loggedIn = false;
}

std::string SimStation::DevicePath() const
{
    std::lock_guard lock(m_impl->dataLock);
    return m_impl->devicePath;
}

bool SimStation::LoggedIn() const
{
    return m_impl->loggedIn;
}

std::vector<SimLine> SimStation::ReceivedLines() const
{
    std::lock_guard lock(m_impl->dataLock);
    return m_impl->lines;
}

std::string SimStation::ReceivedBytes() const
{
    std::lock_guard lock(m_impl->dataLock);
    return m_impl->bytes;
}

void SimStation::ForgetReceived()
{
    std::lock_guard lock(m_impl->dataLock);
    m_impl->forgottenLines += m_impl->lines.size();
    m_impl->lines = {};
    m_impl->bytes = {};
}

SimValues SimStation::Values() const
{
    std::lock_guard lock(m_impl->dataLock);
    return m_impl->values;
}

double SimStation::StartUpMs() const
{
    std::lock_guard lock(m_impl->dataLock);
    return m_impl->startUpMs;
}

void SimStation::SendRaw(const std::string& bytes)
{
    m_impl->Write(bytes);
}

void SimStation::Restart()
{
    m_impl->restartRequested = true;
    m_impl->Wake();
}

} // namespace qlx::sim
