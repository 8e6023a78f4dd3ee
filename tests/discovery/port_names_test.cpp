// The final pass of port discovery: which records survive the open test and
// how their names are completed for the port list and the log.

#include "link/port_discovery.h"
#include "link/port_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace qlx
{

// googletest finds this through the argument's namespace, so it has to stay in qlx itself; in the
// unnamed namespace below it would not be found for SSerInfo.
void PrintTo(const SSerInfo& p, std::ostream* os)
{
    *os << "{path '" << p.path << "', comName '" << p.comName << "', displayName '" << p.displayName
        << "', isUsb " << p.isUsb << ", deviceText '" << p.deviceText << "'}";
}

// EXPECT_EQ on single records and on whole vectors goes through this. A field added to SSerInfo
// has to be compared here too, or the tests stop noticing differences in it.
bool operator==(const SSerInfo& a, const SSerInfo& b)
{
    return a.path == b.path && a.comName == b.comName && a.displayName == b.displayName &&
           a.isUsb == b.isUsb && a.deviceText == b.deviceText;
}

namespace
{

// Takes the place of the open test, so that made-up paths such as "/dev/x" survive and only the
// naming is under test.
bool OpensAlways(const std::string&)
{
    return true;
}
// Judges by the path, not by the port name: "/dev/busy0" is refused and "/dev/a" opens.
bool RefusesBusy(const std::string& path)
{
    return path.find("busy") == std::string::npos;
}

// The names come first and the path last, unlike the order in SSerInfo, so that a table row can
// leave out path and USB flag. Both records of a row then share "/dev/x" and false, and the
// comparison also shows that completing the names changes neither.
SSerInfo Port(std::string comName, std::string displayName, std::string deviceText,
              std::string path = "/dev/x", bool isUsb = false)
{
    return SSerInfo{std::move(path), std::move(comName), std::move(displayName), isUsb,
                    std::move(deviceText)};
}

struct NameCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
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
    // Stops here when the record was dropped, because ports[0] would read past the end.
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0], GetParam().completed);
}

// An empty port name comes from the closing bracket: "USB Serial Port (COM3)" gives COM3. A
// bracket at position 0, or an earlier one as in "Port (A) (COM3)", gives none. Where the port
// name was known, an empty device text is the display name without its suffix: "Communications
// Port (COM1)" becomes "Communications Port". Where it was not known, the device text is the whole
// display name, even over a text already there, as the first row shows.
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

// Names each test after its row; without the lambda googletest would number them.
INSTANTIATE_TEST_SUITE_P(Records, CompletePortNamesTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompletePortNames, DropsPortsThatDoNotOpenAndKeepsTheOrder)
{
    // Two refused ports stand side by side because a loop that erases one and then steps on would
    // miss the second.
    std::vector<SSerInfo> ports{Port("busy0", "", "", "/dev/busy0"), Port("a", "", "", "/dev/a"),
                                Port("busy1", "", "", "/dev/busy1"),
                                Port("busy2", "", "", "/dev/busy2"), Port("b", "", "", "/dev/b")};
    CompletePortNames(ports, RefusesBusy);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], Port("a", "a", "a", "/dev/a"));
    EXPECT_EQ(ports[1], Port("b", "b", "b", "/dev/b"));

    // Dropping the only record must leave an empty list.
    std::vector<SSerInfo> none{Port("busy", "", "", "/dev/busy")};
    CompletePortNames(none, RefusesBusy);
    EXPECT_TRUE(none.empty());
}

// What the list calls a port, from what udev tells of it.
struct SFactsCase {
    const char* name;
    SPortFacts facts;
    const char* text;
};

void PrintTo(const SFactsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The ids are the same for each row, so "1a86:7523" is the fallback text to expect, and a product
// string of "7523" is one that merely repeats the model id.
SPortFacts Usb(std::string database, std::string product, std::string interfaceNumber = "00",
               bool shares = false)
{
    SPortFacts facts;
    facts.kernelName = "ttyUSB0";
    facts.devicePath = "/dev/ttyUSB0";
    facts.isUsb = true;
    facts.databaseModel = std::move(database);
    facts.productString = std::move(product);
    facts.vendorId = "1a86";
    facts.modelId = "7523";
    facts.interfaceNumber = std::move(interfaceNumber);
    facts.sharesAdapter = shares;
    return facts;
}

// Sets neither ids nor strings, so the text can rest on onBoard alone.
SPortFacts Uart(bool onBoard)
{
    SPortFacts facts;
    facts.kernelName = "ttyS0";
    facts.devicePath = "/dev/ttyS0";
    facts.onBoard = onBoard;
    return facts;
}

class PortDeviceTextTest : public ::testing::TestWithParam<SFactsCase>
{
};

TEST_P(PortDeviceTextTest, NamesTheDevice)
{
    EXPECT_EQ(PortDeviceText(GetParam().facts), GetParam().text);
}

// The database name wins over the product string, and the ids come last. A name is cut at " / "
// with blanks, so "PL2303 Serial Port / Mobile Action MA-8910P" keeps its first part while "C/D/H"
// stays whole. The interface is added only when the adapter is shared and a number is known; it is
// read in base 16, so "0a" shows as 10.
const SFactsCase kFactsCases[] = {
    {"DatabaseBeforeTheAdaptersOwnString", Usb("CH340 serial converter", "USB Serial"),
     "CH340 serial converter"},
    {"OwnStringWhereTheDatabaseIsSilent", Usb("", "USB Serial"), "USB Serial"},
    {"FirstOfTheProductsSharingAnId", Usb("PL2303 Serial Port / Mobile Action MA-8910P", ""),
     "PL2303 Serial Port"},
    {"SlashWithoutBlanksIsPartOfTheName", Usb("FT2232C/D/H Dual UART/FIFO IC", ""),
     "FT2232C/D/H Dual UART/FIFO IC"},
    {"ProductIdInPlaceOfAMissingStringIsNoName", Usb("", "7523"), "USB 串口 1a86:7523"},
    {"NothingKnownButUsb", Usb("", ""), "USB 串口 1a86:7523"},
    {"TheMachinesOwnUart", Uart(true), "板载串口"},
    {"AUartOfUnknownPlace", Uart(false), "串口"},
    {"InterfaceOfATwoPortAdapter", Usb("Dual", "", "01", true), "Dual 接口 1"},
    {"InterfaceNumbersAreHexadecimal", Usb("Quad", "", "0a", true), "Quad 接口 10"},
    {"ASinglePortSaysNoInterface", Usb("Single", "", "00", false), "Single"},
    {"ATwoPortAdapterWithoutInterfaceNumbers", Usb("Dual", "", "", true), "Dual"},
};

INSTANTIATE_TEST_SUITE_P(Facts, PortDeviceTextTest, ::testing::ValuesIn(kFactsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortRecordOf, ShowsTheDeviceWithTheKernelName)
{
    EXPECT_EQ(PortRecordOf(Usb("CH340 serial converter", "")),
              Port("ttyUSB0", "CH340 serial converter (ttyUSB0)", "CH340 serial converter",
                   "/dev/ttyUSB0", true));
    // Completing the names leaves such a record as it is.
    std::vector<SSerInfo> ports{PortRecordOf(Uart(true))};
    // Both passes must agree on the format: the record already has its three names, so the second
    // pass has nothing to fill in or cut.
    CompletePortNames(ports, OpensAlways);
    EXPECT_EQ(ports.at(0), Port("ttyS0", "板载串口 (ttyS0)", "板载串口", "/dev/ttyS0"));
}

TEST(PortListedBefore, UsbFirstThenNamesWithNumbersAsNumbers)
{
    const auto port = [](std::string name, bool usb) {
        return Port(name, "", "", "/dev/" + name, usb);
    };
    // Compared as plain text, ttyUSB10 would come before ttyUSB2; as numbers, 10 follows 2. The
    // USB flag outranks the name, so ttyUSB10 still precedes ttyAMA0.
    const std::vector<SSerInfo> ordered{
        port("ttyACM0", true), port("ttyACM2", true),  port("ttyUSB1", true),
        port("ttyUSB2", true), port("ttyUSB10", true), port("ttyAMA0", false),
        port("ttyS0", false),  port("ttyS1", false),   port("ttyS10", false),
    };
    std::vector<SSerInfo> shuffled{ordered[4], ordered[8], ordered[0], ordered[6], ordered[2],
                                   ordered[7], ordered[5], ordered[3], ordered[1]};
    // The second round starts from the exact reverse. A stable sort keeps the input order of
    // records that compare as equal, so two different ports wrongly taken as equal would come out
    // reversed in one of the rounds.
    for (int round = 0; round < 2; ++round) {
        std::stable_sort(shuffled.begin(), shuffled.end(), PortListedBefore);
        EXPECT_EQ(shuffled, ordered);
        std::reverse(shuffled.begin(), shuffled.end());
    }
    // A strict order: nothing comes before itself.
    for (const SSerInfo& p : ordered)
        EXPECT_FALSE(PortListedBefore(p, p)) << p.comName;
}

} // namespace
} // namespace qlx
