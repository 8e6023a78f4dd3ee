// Port discovery on emulated adapters (a umockdev test bed): the name each
// adapter gets with and without udev's hardware database and daemon, two
// ports of one adapter told apart, a machine's own UARTs named, a legacy slot
// without a chip left out, a held port left out, one order whatever order
// the adapters came in, and the hot-plug monitor hearing adapters come and go.
#include "adapter_bed.h"

#include "link/port_discovery.h"
#include "link/serial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <iostream>
#include <linux/serial.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace qlx::test
{
namespace
{

using Clock = std::chrono::steady_clock;
using EUdev = CAdapterBed::EUdev;

class AdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_bed.Problem(), "");
        // The 8250 driver's answer for COM1's chip and for a slot without one.
        m_bed.SetUartType("/dev/ttyS0", PORT_16550A);
        m_bed.SetUartType("/dev/ttyS1", PORT_UNKNOWN);
    }

    void Plug(const std::string& name, EUdev udev = EUdev::kFull)
    {
        std::string error;
        ASSERT_TRUE(m_bed.Plug(name, udev, &error)) << error;
    }

    static std::vector<SSerInfo> List()
    {
        std::vector<SSerInfo> ports;
        EXPECT_NO_THROW(ListComPorts(ports));
        return ports;
    }

    static std::vector<std::string> Shown(const std::vector<SSerInfo>& ports)
    {
        std::vector<std::string> names;
        for (const SSerInfo& port : ports)
            names.push_back(port.displayName);
        return names;
    }

    CAdapterBed m_bed;
};

struct SNameCase {
    const char* adapter;
    EUdev udev;
    std::vector<std::string> shown; // the list's names, in order
    bool usb;
};

void PrintTo(const SNameCase& c, std::ostream* out)
{
    const char* udev[] = {"full udev", "no hardware database", "no udev daemon"};
    *out << c.adapter << ", " << udev[static_cast<int>(c.udev)];
}

class AdapterNameTest : public AdapterTest, public ::testing::WithParamInterface<SNameCase>
{
};

TEST_P(AdapterNameTest, ListsEachPortUnderANameTheOperatorKnows)
{
    const SNameCase& c = GetParam();
    Plug(c.adapter, c.udev);
    const std::vector<SSerInfo> ports = List();
    EXPECT_EQ(Shown(ports), c.shown);
    const std::vector<std::string> nodes = m_bed.Nodes(c.adapter);
    for (const SSerInfo& port : ports) {
        SCOPED_TRACE(port.displayName);
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), port.path), nodes.end());
        EXPECT_EQ(port.comName, port.path.substr(5));
        EXPECT_EQ(port.displayName, port.deviceText + " (" + port.comName + ")");
        EXPECT_EQ(port.isUsb, c.usb);
    }
}

const SNameCase kNameCases[] = {
    // The database names the chip; the adapter's own string stands in where
    // the database does not know it, and sysfs where no udev daemon runs.
    {"ft232r", EUdev::kFull, {"FT232 Serial (UART) IC (ttyUSB0)"}, true},
    {"ft232r", EUdev::kNoDatabase, {"FT232R USB UART (ttyUSB0)"}, true},
    {"ft232r", EUdev::kNoDaemon, {"FT232R USB UART (ttyUSB0)"}, true},
    {"ch340", EUdev::kFull, {"CH340 serial converter (ttyUSB1)"}, true},
    {"ch340", EUdev::kNoDatabase, {"USB Serial (ttyUSB1)"}, true},
    {"cp2102", EUdev::kFull, {"CP210x UART Bridge (ttyUSB2)"}, true},
    {"cp2102", EUdev::kNoDaemon, {"CP2102 USB to UART Bridge Controller (ttyUSB2)"}, true},
    // The product the ID was given for, not the others that share it.
    {"pl2303", EUdev::kFull, {"PL2303 Serial Port (ttyUSB3)"}, true},
    {"pl2303", EUdev::kNoDatabase, {"USB-Serial Controller (ttyUSB3)"}, true},
    // Two ports of one adapter: the interface tells them apart, from udev's
    // property or from sysfs.
    {"ft2232h",
     EUdev::kFull,
     {"FT2232C/D/H Dual UART/FIFO IC 接口 0 (ttyUSB4)",
      "FT2232C/D/H Dual UART/FIFO IC 接口 1 (ttyUSB5)"},
     true},
    {"ft2232h",
     EUdev::kNoDaemon,
     {"Dual RS232-HS 接口 0 (ttyUSB4)", "Dual RS232-HS 接口 1 (ttyUSB5)"},
     true},
    {"acm", EUdev::kFull, {"Virtual COM Port (ttyACM0)"}, true},
    {"acm", EUdev::kNoDatabase, {"STM32 Virtual ComPort (ttyACM0)"}, true},
    // A machine's own UARTs: no USB, no database; the slot without a chip
    // (ttyS1) is not a port.
    {"pc-uarts", EUdev::kFull, {"板载串口 (ttyS0)"}, false},
    {"arm-uart", EUdev::kFull, {"板载串口 (ttyAMA0)"}, false},
};

std::string CaseName(const ::testing::TestParamInfo<SNameCase>& info)
{
    const char* udev[] = {"", "_no_database", "_no_daemon"};
    std::string name = std::string(info.param.adapter) + udev[static_cast<int>(info.param.udev)];
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Adapters, AdapterNameTest, ::testing::ValuesIn(kNameCases), CaseName);

TEST_F(AdapterTest, ListsEveryAdapterInOneOrderWhateverOrderTheyCameIn)
{
    const std::vector<std::string> expected = {
        "Virtual COM Port (ttyACM0)",
        "FT232 Serial (UART) IC (ttyUSB0)",
        "CH340 serial converter (ttyUSB1)",
        "CP210x UART Bridge (ttyUSB2)",
        "PL2303 Serial Port (ttyUSB3)",
        "FT2232C/D/H Dual UART/FIFO IC 接口 0 (ttyUSB4)",
        "FT2232C/D/H Dual UART/FIFO IC 接口 1 (ttyUSB5)",
        "板载串口 (ttyAMA0)",
        "板载串口 (ttyS0)",
    };
    const std::vector<std::vector<std::string>> orders = {
        {"pc-uarts", "arm-uart", "ft2232h", "pl2303", "cp2102", "ch340", "ft232r", "acm"},
        {"acm", "ft232r", "ch340", "cp2102", "pl2303", "ft2232h", "arm-uart", "pc-uarts"},
        {"cp2102", "pc-uarts", "ft232r", "acm", "ft2232h", "ch340", "arm-uart", "pl2303"},
    };
    for (const std::vector<std::string>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        for (const std::string& name : order)
            Plug(name);
        EXPECT_EQ(Shown(List()), expected);
        EXPECT_EQ(Shown(List()), expected); // and again, with nothing changed
        for (const std::string& name : order)
            m_bed.Unplug(name);
        EXPECT_TRUE(List().empty());
    }
}

TEST_F(AdapterTest, LeavesOutAPortHeldByAnotherProgramOrByThisOne)
{
    Plug("ft2232h");
    const std::string first = "FT2232C/D/H Dual UART/FIFO IC 接口 0 (ttyUSB4)";
    const std::string second = "FT2232C/D/H Dual UART/FIFO IC 接口 1 (ttyUSB5)";
    {
        // Another program holds the first port as this tool does: with a lock.
        const int held = open("/dev/ttyUSB4", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        // The port left is still told apart from its sibling.
        EXPECT_EQ(Shown(List()), std::vector<std::string>{second});
        close(held);
    }
    EXPECT_EQ(Shown(List()), (std::vector<std::string>{first, second}));
    {
        // This program's own link on the second port.
        CSerialChannel channel;
        ASSERT_EQ(SerialOpen(channel, "/dev/ttyUSB5"), 0)
            << PortFailureText(SerialLastFailure(channel));
        EXPECT_EQ(Shown(List()), std::vector<std::string>{first});
        SerialClose(channel);
    }
    EXPECT_EQ(Shown(List()), (std::vector<std::string>{first, second}));
}

// Counts the monitor's calls, on its thread, and lets the test wait for them.
class CMonitorCalls
{
public:
    void Called()
    {
        std::lock_guard lock(m_mutex);
        ++m_calls;
        m_changed.notify_all();
    }
    // Waits until more than `seen` calls have come; false after `ms`.
    bool WaitBeyond(int seen, int ms)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return m_calls > seen; });
    }
    int Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // The count once no call has come for `ms`.
    int CallsOnceQuiet(int ms)
    {
        int seen = Calls();
        while (WaitBeyond(seen, ms))
            seen = Calls();
        return seen;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_calls = 0;
};

// A deadline for a call to come at all; how long it took is printed.
constexpr int kHeardWaitMs = 5000;

long MsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST_F(AdapterTest, MonitorHearsAdaptersComeAndGoAndNothingElse)
{
    CMonitorCalls calls;
    {
        PortMonitor monitor([&calls] { calls.Called(); });
        ASSERT_TRUE(monitor.ok());

        auto start = Clock::now();
        Plug("ch340");
        ASSERT_TRUE(calls.WaitBeyond(0, kHeardWaitMs)) << "no call for an adapter plugged in";
        std::cout << "[ measured ] plug-in heard after " << MsSince(start) << " ms\n";

        // Every device of the adapter sends its uevent; the monitor may
        // gather them into fewer calls, never into none.
        int seen = calls.CallsOnceQuiet(200);
        m_bed.Uevent("ch340", "change"); // a property changed: no port came or went
        EXPECT_FALSE(calls.WaitBeyond(seen, 300)) << "a change event is not a port coming";

        start = Clock::now();
        m_bed.Unplug("ch340");
        ASSERT_TRUE(calls.WaitBeyond(seen, kHeardWaitMs)) << "no call for an adapter pulled out";
        std::cout << "[ measured ] pull-out heard after " << MsSince(start) << " ms\n";
        Plug("ft232r");
    }
    // Destroyed: whatever was still on its way never comes.
    const int atEnd = calls.Calls();
    m_bed.Unplug("ft232r");
    Plug("ft232r");
    EXPECT_FALSE(calls.WaitBeyond(atEnd, 300));
}

} // namespace
} // namespace qlx::test
