// The production run's worker pool without either toolkit: workers started
// one per turn of the loop, their lines and ends handed to the page model,
// a crashed worker restarted after the pause and not once a stop was asked,
// 立即停止 closing every stdin and killing what still runs after its wait,
// the window's stop that waits, an earlier start's late words ignored, and
// the ports a run holds. The backend here is in-process: its workers are
// scripted and its clock is the test's.
#include "pages/production_workers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace qlx;
using namespace qlx::pages;

namespace
{

class CFakeBackend;

// What a scripted worker did; kept by the backend, so that it outlives the
// worker the pool lets go.
struct SFake {
    SWorkerLaunch launch;
    bool running = false;
    bool inputClosed = false;
    bool killed = false;
    std::vector<std::string> sent;
    std::string errorText;
    bool stubborn = false; // does not honour a closed stdin
    bool ended = false;    // the process ended; the page has not heard yet
    int waitedMs = 0;
};

class CFakeWorker : public IWorkerProcess
{
public:
    CFakeWorker(CFakeBackend& backend, std::shared_ptr<SFake> fake)
        : m_backend(backend), m_fake(std::move(fake))
    {
    }
    void Start() override;
    bool Running() const override { return m_fake->running && !m_fake->ended; }
    void SendLine(const std::string& line) override { m_fake->sent.push_back(line); }
    void CloseInput() override { m_fake->inputClosed = true; }
    bool InputClosed() const override { return m_fake->inputClosed; }
    void Kill() override { m_fake->killed = true; }
    std::string LastErrorText() const override { return m_fake->errorText; }
    bool WaitForEnd(int timeoutMs) override
    {
        // A worker that honours its closed stdin ends within the wait; a
        // killed one ends as well. Its end reaches the page later.
        m_fake->waitedMs += timeoutMs;
        if ((m_fake->inputClosed && !m_fake->stubborn) || m_fake->killed)
            m_fake->ended = true;
        return m_fake->ended || !m_fake->running;
    }

private:
    CFakeBackend& m_backend;
    std::shared_ptr<SFake> m_fake;
};

class CFakeBackend : public IProductionBackend
{
public:
    std::unique_ptr<IWorkerProcess> MakeWorker(const SWorkerLaunch& launch) override
    {
        auto fake = std::make_shared<SFake>();
        fake->launch = launch;
        made.push_back(fake);
        return std::make_unique<CFakeWorker>(*this, fake);
    }
    void Later(int delayMs, std::function<void()> then) override
    {
        m_due.emplace(m_now + delayMs, std::move(then));
    }
    void Changed(const SProductionReaction* reaction) override
    {
        if (reaction != nullptr && reaction->row)
            ++rowsShown;
    }
    void RunFinished() override { ++runsFinished; }
    void DeliverReports() override
    {
        ++deliveries;
        for (const std::shared_ptr<SFake>& worker : made)
            if (worker->running && worker->ended)
                End(*worker, worker->killed ? 9 : 0);
    }

    // Runs what is due now (a turn of the loop), or after `ms` more.
    void Turn() { Advance(0); }
    void Advance(int ms)
    {
        m_now += ms;
        while (!m_due.empty() && m_due.begin()->first <= m_now) {
            auto call = std::move(m_due.begin()->second);
            m_due.erase(m_due.begin());
            call();
        }
    }
    void End(SFake& worker, int exitCode, bool failedToStart = false)
    {
        worker.running = false;
        pool->OnEnded(worker.launch.port, worker.launch.serial, exitCode, failedToStart);
    }
    void Say(SFake& worker, const std::string& line)
    {
        pool->OnLine(worker.launch.port, worker.launch.serial, line);
    }
    // The newest worker of `port`.
    SFake* Of(const std::string& port) const
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if ((*it)->launch.port == port)
                return it->get();
        return nullptr;
    }

    CProductionWorkers* pool = nullptr;
    std::vector<std::shared_ptr<SFake>> made;
    int rowsShown = 0;
    int runsFinished = 0;
    int deliveries = 0;
    bool failStart = false; // the program cannot be started

private:
    int m_now = 0;
    std::multimap<int, std::function<void()>> m_due;
};

void CFakeWorker::Start()
{
    if (m_backend.failStart) {
        m_fake->errorText = "No such file or directory";
        m_backend.Later(0,
                        [backend = &m_backend, fake = m_fake] { backend->End(*fake, -1, true); });
        return;
    }
    m_fake->running = true;
}

std::string ResultLine(int station, bool ok)
{
    return "{\"event\":\"result\",\"time\":\"10:00:09\",\"station\":" + std::to_string(station) +
           ",\"ok\":" + (ok ? "true" : "false") +
           ",\"channel\":5,\"cause\":" + (ok ? "null" : "\"no-answer\"") +
           ",\"partlyWritten\":false}";
}

class ProductionWorkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/qlxbs-workers-XXXXXX";
        m_folder = mkdtemp(name) != nullptr ? name : "/tmp";
        const std::string profile = m_folder + "/p.json";
        std::ofstream(profile, std::ios::binary) << "{\"channel\": 5}\n";
        model.SetProfilePath(profile);
        std::vector<SSerInfo> ports;
        for (const char* path : {"/tmp/qlxbs-a", "/tmp/qlxbs-b"}) {
            SSerInfo info;
            info.path = path;
            info.comName = std::string(path).substr(5);
            info.displayName = info.comName;
            ports.push_back(info);
        }
        model.FillPorts(ports, {}, {});
        model.CheckPort("/tmp/qlxbs-a", true);
        model.CheckPort("/tmp/qlxbs-b", true);
        backend.pool = &pool;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    bool StartRun()
    {
        SStartCheck check = model.CheckStart("");
        if (!check.start)
            return false;
        return pool.Start(std::move(*check.start), "qlxbs-cli", {"--fast"}, m_folder);
    }

    ProductionPageModel model;
    CFakeBackend backend;
    CProductionWorkers pool{model, backend, 1000};
    std::string m_folder;
};

TEST_F(ProductionWorkers, StartsOnePerTurnAndStopsWithTheKillAfterItsWait)
{
    ASSERT_TRUE(StartRun());
    EXPECT_TRUE(pool.Running());
    EXPECT_FALSE(StartRun()) << "a second start while the run is on";
    EXPECT_TRUE(backend.made.empty()) << "nothing starts before the loop turns";
    backend.Turn();
    ASSERT_EQ(backend.made.size(), 2u);
    SFake& a = *backend.made[0];
    SFake& b = *backend.made[1];
    EXPECT_EQ(a.launch.program, "qlxbs-cli");
    EXPECT_EQ(a.launch.arguments, model.WorkerArguments(m_folder, {"--fast"}, "/tmp/qlxbs-a"));
    EXPECT_TRUE(pool.HoldsPort("/tmp/qlxbs-a"));
    EXPECT_EQ(pool.ServedPaths().size(), 2u);

    backend.Say(a, ResultLine(1, true));
    EXPECT_EQ(model.Results().size(), 1u);
    EXPECT_EQ(backend.rowsShown, 1);

    pool.StopNow();
    EXPECT_TRUE(a.inputClosed && b.inputClosed);
    backend.End(a, 0);
    EXPECT_TRUE(pool.Running()) << "b still runs";
    backend.Advance(CProductionWorkers::kStopWaitMs - 1);
    EXPECT_FALSE(b.killed);
    backend.Advance(1);
    EXPECT_TRUE(b.killed) << "still running after the wait";
    EXPECT_FALSE(a.killed) << "an ended worker is not killed";
    EXPECT_EQ(backend.runsFinished, 0);
    backend.End(b, 9);
    EXPECT_FALSE(pool.Running());
    EXPECT_FALSE(pool.HoldsPort("/tmp/qlxbs-a"));
    EXPECT_EQ(backend.runsFinished, 1);
    EXPECT_NE(model.Summary().find("批量配置已结束"), std::string::npos) << model.Summary();
}

TEST_F(ProductionWorkers, ACrashedWorkerRestartsAfterThePauseUnlessAStopCame)
{
    ASSERT_TRUE(StartRun());
    backend.Turn();
    SFake& first = *backend.made[0];
    const std::string port = first.launch.port;
    backend.End(first, 134);
    backend.Advance(999);
    EXPECT_EQ(backend.Of(port), &first) << "restarted before the pause was over";
    backend.Advance(1);
    SFake& second = *backend.Of(port);
    ASSERT_NE(&second, &first);
    EXPECT_NE(second.launch.serial, first.launch.serial);

    // The first start's late words belong to nobody now.
    backend.Say(first, ResultLine(1, true));
    EXPECT_TRUE(model.Results().empty());
    backend.Say(second, ResultLine(1, true));
    EXPECT_EQ(model.Results().size(), 1u);

    // A stop while a restart waits: the port is not started again, and the
    // run ends once the other worker has.
    backend.End(second, 134);
    pool.StopNow();
    backend.End(*backend.made[1], 0);
    backend.Advance(1000);
    EXPECT_EQ(backend.Of(port), &second);
    EXPECT_FALSE(pool.Running());
    EXPECT_EQ(backend.runsFinished, 1);
    // The kill wait of an ended run kills nothing.
    backend.Advance(CProductionWorkers::kStopWaitMs);
    for (const std::shared_ptr<SFake>& worker : backend.made)
        EXPECT_FALSE(worker->killed);
}

TEST_F(ProductionWorkers, FinishThenStopSendsFinishAndNeverKills)
{
    ASSERT_TRUE(StartRun());
    backend.Turn();
    pool.FinishThenStop();
    for (const std::shared_ptr<SFake>& worker : backend.made)
        EXPECT_TRUE(!worker->sent.empty() || worker->inputClosed) << worker->launch.port;
    backend.Advance(CProductionWorkers::kStopWaitMs * 2);
    for (const std::shared_ptr<SFake>& worker : backend.made) {
        EXPECT_FALSE(worker->killed);
        backend.End(*worker, 0);
    }
    EXPECT_EQ(backend.runsFinished, 1);
}

TEST_F(ProductionWorkers, TheWindowClosingWaitsThenKillsWhatIsLeft)
{
    ASSERT_TRUE(StartRun());
    backend.Turn();
    pool.StopAndWait(5000);
    EXPECT_FALSE(pool.Running());
    EXPECT_EQ(backend.runsFinished, 1);
    for (const std::shared_ptr<SFake>& worker : backend.made) {
        EXPECT_TRUE(worker->inputClosed);
        EXPECT_FALSE(worker->killed) << "it honoured its closed stdin";
    }

    ASSERT_TRUE(StartRun());
    backend.Turn();
    backend.made[2]->stubborn = true;
    pool.StopAndWait(5000);
    EXPECT_FALSE(pool.Running());
    EXPECT_EQ(backend.runsFinished, 2);
    EXPECT_TRUE(backend.made[2]->killed) << "it did not stop in time";
    EXPECT_FALSE(backend.made[3]->killed);
    // The stubborn one had the whole wait and then the killed one's.
    EXPECT_LE(backend.made[2]->waitedMs, 5000 + CProductionWorkers::kKilledWaitMs);
    EXPECT_GE(backend.made[2]->waitedMs, 4000 + CProductionWorkers::kKilledWaitMs);
    EXPECT_EQ(backend.deliveries, 2);
}

TEST_F(ProductionWorkers, AProgramThatCannotStartIsSaidOnItsPort)
{
    backend.failStart = true;
    ASSERT_TRUE(StartRun());
    backend.Turn(); // starts a and b
    backend.Turn(); // their failed starts come back
    EXPECT_EQ(pool.WorkerError(backend.made[0]->launch.port), "No such file or directory");
    EXPECT_FALSE(pool.Running()) << "no restart of a program that cannot start";
    EXPECT_EQ(backend.runsFinished, 1);
}

} // namespace
