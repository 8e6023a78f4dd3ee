// The final pass of port discovery: which records survive the open test and
// how their names are completed for the port list and the log.

#include "link/port_discovery.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qlx
{

void PrintTo(const SSerInfo& p, std::ostream* os)
{
    *os << "{path '" << p.path << "', comName '" << p.comName << "', displayName '" << p.displayName
        << "', isUsb " << p.isUsb << ", deviceText '" << p.deviceText << "'}";
}

bool operator==(const SSerInfo& a, const SSerInfo& b)
{
    return a.path == b.path && a.comName == b.comName && a.displayName == b.displayName &&
           a.isUsb == b.isUsb && a.deviceText == b.deviceText;
}

namespace
{

bool OpensAlways(const std::string&)
{
    return true;
}
bool RefusesBusy(const std::string& path)
{
    return path.find("busy") == std::string::npos;
}

SSerInfo Port(std::string comName, std::string displayName, std::string deviceText,
              std::string path = "/dev/x", bool isUsb = false)
{
    return SSerInfo{std::move(path), std::move(comName), std::move(displayName), isUsb,
                    std::move(deviceText)};
}

struct NameCase {
    const char* name;
    SSerInfo found;
    SSerInfo completed;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompletePortNamesTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(CompletePortNamesTest, CompletesMissingNames)
{
    std::vector<SSerInfo> ports{GetParam().found};
    CompletePortNames(ports, OpensAlways);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0], GetParam().completed);
}

const NameCase kNameCases[] = {
    // Windows records, as the three ways of finding ports leave them.
    {"FriendlyNameGivesThePortName", Port("", "USB Serial Port (COM3)", "USB Serial Port"),
     Port("COM3", "USB Serial Port (COM3)", "USB Serial Port (COM3)")},
    {"PortNumberAloneNamesEverything", Port("COM1", "", ""), Port("COM1", "COM1", "COM1")},
    {"DeviceTextIsFriendlyNameWithoutSuffix", Port("COM1", "Communications Port (COM1)", ""),
     Port("COM1", "Communications Port (COM1)", "Communications Port")},
    {"NoSuffixKeepsTheWholeName", Port("COM2", "Plain Name", ""),
     Port("COM2", "Plain Name", "Plain Name")},
    {"SuffixAtPositionZeroCutsNothing", Port("COM2", " (COM2)", ""),
     Port("COM2", " (COM2)", " (COM2)")},
    {"PortNameAtPositionZeroIsNotTaken", Port("", "(COM4)", ""), Port("", "(COM4)", "(COM4)")},
    {"BracketBeforeTheEndGivesNoPortName", Port("", "Port (A) (COM3)", ""),
     Port("", "Port (A) (COM3)", "Port (A) (COM3)")},
    // Linux records from udev.
    {"TtySuffixGivesThePortName", Port("", "FT232R USB UART (ttyUSB0)", ""),
     Port("ttyUSB0", "FT232R USB UART (ttyUSB0)", "FT232R USB UART (ttyUSB0)")},
    {"UdevRecordWithModelStaysAsItIs",
     Port("ttyUSB0", "FT232R USB UART (ttyUSB0)", "FT232R USB UART", "/dev/ttyUSB0", true),
     Port("ttyUSB0", "FT232R USB UART (ttyUSB0)", "FT232R USB UART", "/dev/ttyUSB0", true)},
    {"UdevRecordWithoutModelTakesTheKernelName", Port("ttyS0", "", "", "/dev/ttyS0"),
     Port("ttyS0", "ttyS0", "ttyS0", "/dev/ttyS0")},
    {"ModelWithBracketsInsideIsNotCut", Port("ttyUSB1", "FT232 Serial (UART) IC (ttyUSB1)", ""),
     Port("ttyUSB1", "FT232 Serial (UART) IC (ttyUSB1)", "FT232 Serial (UART) IC (ttyUSB1)")},
};

INSTANTIATE_TEST_SUITE_P(Records, CompletePortNamesTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompletePortNames, DropsPortsThatDoNotOpenAndKeepsTheOrder)
{
    std::vector<SSerInfo> ports{Port("busy0", "", "", "/dev/busy0"), Port("a", "", "", "/dev/a"),
                                Port("busy1", "", "", "/dev/busy1"),
                                Port("busy2", "", "", "/dev/busy2"), Port("b", "", "", "/dev/b")};
    CompletePortNames(ports, RefusesBusy);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], Port("a", "a", "a", "/dev/a"));
    EXPECT_EQ(ports[1], Port("b", "b", "b", "/dev/b"));

    std::vector<SSerInfo> none{Port("busy", "", "", "/dev/busy")};
    CompletePortNames(none, RefusesBusy);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace qlx
