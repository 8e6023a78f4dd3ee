// Opening the channel on a real COM port changes the port's DCB in baud
// rate, byte size, parity and stop bits and in nothing else: handshake,
// XON/XOFF and the special characters stay as the driver had them. Windows
// only; needs a COM port of its own, named by QLXBS_TEST_COM (scripts/
// test-windows links a pseudo-terminal into the Wine prefix for it), and is
// skipped without one.
#include "link/serial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace qlx
{
namespace
{

// Opens the port with the plain Win32 calls, as another program would.
class CComPort
{
public:
    explicit CComPort(const std::string& name)
        : m_handle(CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr))
    {
    }
    ~CComPort()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool Read(DCB& dcb) const
    {
        dcb = DCB{};
        dcb.DCBlength = sizeof dcb;
        return GetCommState(m_handle, &dcb) != 0;
    }
    bool Write(DCB& dcb) const { return SetCommState(m_handle, &dcb) != 0; }

private:
    HANDLE m_handle;
};

// The members that opening must leave alone, by name, so that a failure says
// which one moved.
std::vector<std::pair<const char*, unsigned long>> KeptMembers(const DCB& d)
{
    return {
        {"fBinary", d.fBinary},
        {"fParity", d.fParity},
        {"fOutxCtsFlow", d.fOutxCtsFlow},
        {"fOutxDsrFlow", d.fOutxDsrFlow},
        {"fDtrControl", d.fDtrControl},
        {"fDsrSensitivity", d.fDsrSensitivity},
        {"fTXContinueOnXoff", d.fTXContinueOnXoff},
        {"fOutX", d.fOutX},
        {"fInX", d.fInX},
        {"fErrorChar", d.fErrorChar},
        {"fNull", d.fNull},
        {"fRtsControl", d.fRtsControl},
        {"fAbortOnError", d.fAbortOnError},
        {"XonLim", d.XonLim},
        {"XoffLim", d.XoffLim},
        {"XonChar", static_cast<unsigned char>(d.XonChar)},
        {"XoffChar", static_cast<unsigned char>(d.XoffChar)},
        {"ErrorChar", static_cast<unsigned char>(d.ErrorChar)},
        {"EofChar", static_cast<unsigned char>(d.EofChar)},
        {"EvtChar", static_cast<unsigned char>(d.EvtChar)},
    };
}

TEST(LineSettingsTest, OpeningChangesOnlyBaudRateByteSizeParityAndStopBits)
{
    const char* name = std::getenv("QLXBS_TEST_COM");
    if (name == nullptr || name[0] == '\0')
        GTEST_SKIP() << "no COM port given in QLXBS_TEST_COM";

    // A port left by another program in settings far from the station's.
    DCB before{};
    {
        CComPort port(name);
        ASSERT_TRUE(port.IsOpen()) << "cannot open " << name << ": " << GetLastError();
        DCB dcb{};
        ASSERT_TRUE(port.Read(dcb));
        dcb.BaudRate = CBR_9600;
        dcb.ByteSize = 7;
        dcb.Parity = EVENPARITY;
        dcb.StopBits = TWOSTOPBITS;
        dcb.fOutxCtsFlow = TRUE;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        dcb.fOutX = TRUE;
        dcb.fInX = TRUE;
        dcb.XonChar = 0x05;
        dcb.XoffChar = 0x06;
        dcb.EofChar = 0x07;
        ASSERT_TRUE(port.Write(dcb)) << GetLastError();
    }
    {
        CComPort port(name);
        ASSERT_TRUE(port.IsOpen());
        ASSERT_TRUE(port.Read(before));
    }
    // What the port keeps from one open to the next is what this test can
    // see. On a pseudo-terminal under Wine that is what the terminal's
    // settings hold: the speed, the stop bits, the CTS handshake, XON/XOFF
    // both ways and the XON, XOFF and EOF characters. A pseudo-terminal is
    // always 8 data bits without parity and has no DTR, RTS or DSR lines, so
    // those members read back as the emulation's defaults whatever was set.
    ASSERT_EQ(before.BaudRate, static_cast<DWORD>(CBR_9600));
    ASSERT_EQ(before.StopBits, TWOSTOPBITS);
    ASSERT_TRUE(before.fOutxCtsFlow);
    ASSERT_TRUE(before.fOutX);
    ASSERT_TRUE(before.fInX);
    ASSERT_EQ(before.XonChar, 0x05);
    ASSERT_EQ(before.XoffChar, 0x06);
    ASSERT_EQ(before.EofChar, 0x07);

    CSerialChannel channel;
    ASSERT_EQ(SerialOpen(channel, name), 0);
    EXPECT_EQ(SerialClose(channel), 0);

    DCB after{};
    {
        CComPort port(name);
        ASSERT_TRUE(port.IsOpen());
        ASSERT_TRUE(port.Read(after));
    }
    EXPECT_EQ(after.BaudRate, static_cast<DWORD>(CBR_115200));
    EXPECT_EQ(after.ByteSize, 8);
    EXPECT_EQ(after.Parity, NOPARITY);
    EXPECT_EQ(after.StopBits, ONESTOPBIT);
    const auto kept = KeptMembers(before);
    const auto now = KeptMembers(after);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(now[i].second, kept[i].second) << kept[i].first << " changed";
}

} // namespace
} // namespace qlx
