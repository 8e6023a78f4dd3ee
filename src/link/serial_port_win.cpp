// The serial port on Windows: CreateFile with share mode 0 and overlapped
// I/O, the driver's DCB changed to 115200 8N1 and in nothing else,
// COMMTIMEOUTS under which a read completes as soon as a byte is there, and
// every read, write and pause waited together with a wake event that the
// close sets. The channel above keeps the cycle and gap deadlines, as on
// every platform.
#include "link/serial_port.h"
#include "platform/win_text.h"

#include <algorithm>
#include <atomic>

#include <windows.h>

namespace qlx::detail
{

namespace
{

// A read ends this long after it began, with what came or empty; the
// receive thread then reads again until its own deadline. Short, because
// overlapped waits for the first byte (WaitCommEvent, a read that ends at its
// first byte and not before its whole time-out) are not kept by every driver
// and emulation; a read of a few milliseconds is.
constexpr DWORD kReadIdleMs = 10;
// ...and this long after bytes came once no more follow, so that the tool
// sees an answer as it arrives, not only when the read's time is up. The
// Windows reading that "MAXDWORD, MAXDWORD, n" ends a read at its first byte
// is not kept by every emulation: under Wine such a read lasts until it is
// cancelled. An interval is kept by both.
constexpr DWORD kReadIntervalMs = 1;
// A read that has not ended this long after its time-out is cancelled.
constexpr DWORD kReadGraceMs = 100;

SPortFailure WinFailure(DWORD error, EPortFailure cause)
{
    SPortFailure f;
    f.cause = cause;
    f.systemCode = static_cast<int>(error);
    f.systemText = WindowsErrorText(error);
    return f;
}

// The cause of a failed CreateFile. A COM port that another program holds
// answers "access denied": share mode 0 makes every second open fail so.
EPortFailure OpenCause(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return EPortFailure::kNoSuchPort;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return EPortFailure::kBusy;
    default:
        return EPortFailure::kOther;
    }
}

class CWinPort final : public ISerialPort
{
public:
    CWinPort(HANDLE port, HANDLE readEvent, HANDLE writeEvent, HANDLE wakeEvent)
        : m_port(port), m_readEvent(readEvent), m_writeEvent(writeEvent), m_wakeEvent(wakeEvent)
    {
    }
    ~CWinPort() override { Close(); }

    EPortWait Read(char* buf, int cap, int waitMs, int& got, SPortFailure& failure) override
    {
        got = 0;
        const DWORD begun = GetTickCount();
        for (;;) {
            const EPortWait result = ReadOnce(buf, cap, got, failure);
            if (result != EPortWait::kTimeout)
                return result;
            // Seen between two reads, each a few milliseconds long: a nudge
            // cancels no read in progress, which not every driver and
            // emulation handles alike.
            if (m_nudged.exchange(false))
                return EPortWait::kNudged;
            if (GetTickCount() - begun >= static_cast<DWORD>(waitMs))
                return EPortWait::kTimeout;
        }
    }

    bool WriteByte(char byte, int timeoutMs) override
    {
        OVERLAPPED ov{};
        ov.hEvent = m_writeEvent;
        ResetEvent(m_writeEvent);
        ClearCommError(m_port, nullptr, nullptr);
        DWORD n = 0;
        if (WriteFile(m_port, &byte, 1, &n, &ov))
            return n == 1;
        if (GetLastError() != ERROR_IO_PENDING)
            return false;
        HANDLE events[2] = {m_writeEvent, m_wakeEvent};
        const DWORD w = WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(timeoutMs));
        if (w != WAIT_OBJECT_0) {
            // The OVERLAPPED lives on this stack: the write must be over
            // before it goes.
            CancelIoEx(m_port, &ov);
            GetOverlappedResult(m_port, &ov, &n, TRUE);
            return false;
        }
        return GetOverlappedResult(m_port, &ov, &n, FALSE) && n == 1;
    }

    bool Pause(int ms) override
    {
        return WaitForSingleObject(m_wakeEvent, static_cast<DWORD>(ms)) == WAIT_TIMEOUT;
    }

    void Wake() override { SetEvent(m_wakeEvent); }

    void Nudge() override { m_nudged.store(true); }

    void Close() override
    {
        if (m_port == INVALID_HANDLE_VALUE)
            return;
        // Unsent bytes are dropped, so the close does not wait for a line
        // that is stuck.
        PurgeComm(m_port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
        CloseHandle(m_readEvent);
        CloseHandle(m_writeEvent);
        CloseHandle(m_wakeEvent);
        CloseHandle(m_port);
        m_port = INVALID_HANDLE_VALUE;
    }

private:
    // One read: bytes a moment after the driver has them, or empty after
    // kReadIdleMs.
    EPortWait ReadOnce(char* buf, int cap, int& got, SPortFailure& failure)
    {
        got = 0;
        if (WaitForSingleObject(m_wakeEvent, 0) == WAIT_OBJECT_0)
            return EPortWait::kWoken;
        const DWORD begun = GetTickCount();
        OVERLAPPED ov{};
        ov.hEvent = m_readEvent;
        ResetEvent(m_readEvent);
        // Clears an error condition of the line (a framing error would stop
        // every further read); the error itself is not the dialogue's
        // concern. A line that cannot even say so is gone.
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(m_port, &errors, &status)) {
            failure = WinFailure(GetLastError(), EPortFailure::kLost);
            return EPortWait::kLost;
        }
        DWORD n = 0;
        if (!ReadFile(m_port, buf, static_cast<DWORD>(cap), &n, &ov)) {
            const DWORD error = GetLastError();
            if (error != ERROR_IO_PENDING && error != ERROR_TIMEOUT) {
                failure = WinFailure(error, EPortFailure::kLost);
                return EPortWait::kLost;
            }
            HANDLE events[2] = {m_readEvent, m_wakeEvent};
            const DWORD w = WaitForMultipleObjects(2, events, FALSE, kReadIdleMs + kReadGraceMs);
            if (w != WAIT_OBJECT_0) {
                // Woken, or a driver that overran its time-out: the pending
                // read is cancelled; bytes it took meanwhile still count.
                CancelIoEx(m_port, &ov);
                GetOverlappedResult(m_port, &ov, &n, TRUE);
                got = static_cast<int>(n);
                if (w == WAIT_OBJECT_0 + 1)
                    return EPortWait::kWoken;
                return got > 0 ? EPortWait::kBytes : EPortWait::kTimeout;
            }
            // A read whose time is up ends with the bytes that came:
            // Windows calls it a success, Wine ERROR_TIMEOUT.
            if (!GetOverlappedResult(m_port, &ov, &n, FALSE)) {
                const DWORD error = GetLastError();
                if (error != ERROR_TIMEOUT) {
                    failure = WinFailure(error, EPortFailure::kLost);
                    return EPortWait::kLost;
                }
            }
        }
        got = static_cast<int>(n);
        if (got > 0)
            return EPortWait::kBytes;
        // A read that ends empty at once (a hung-up line may answer so)
        // must not make the thread spin.
        if (GetTickCount() - begun < kReadIdleMs / 2 &&
            WaitForSingleObject(m_wakeEvent, kReadIdleMs) == WAIT_OBJECT_0)
            return EPortWait::kWoken;
        return EPortWait::kTimeout;
    }

    HANDLE m_port;
    HANDLE m_readEvent;
    HANDLE m_writeEvent;
    HANDLE m_wakeEvent;
    std::atomic<bool> m_nudged{false};
};

SPortOpen FailOpen(int result, const SPortFailure& failure, HANDLE port)
{
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
    SPortOpen out;
    out.result = result;
    out.failure = failure;
    return out;
}

} // namespace

std::string DevicePathOf(const std::string& name)
{
    // COM10 and above can only be opened through the device namespace; the
    // prefix does no harm to COM1 to COM9.
    if (name.rfind("\\\\", 0) == 0)
        return name;
    return "\\\\.\\" + name;
}

SPortOpen OpenDevicePort(const std::string& name)
{
    const std::wstring path = WideFromUtf8(DevicePathOf(name));
    HANDLE port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return FailOpen(-1, WinFailure(error, OpenCause(error)), port);
    }
    SetupComm(port, 2048, 512);

    // 115200 baud, 8 data bits, no parity, one stop bit, and nothing else:
    // handshake, DTR and RTS, XON/XOFF and binary mode keep what the driver
    // reports. Some adapters need DTR or RTS held as their driver sets them,
    // and some stations are wired to rely on those lines.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return FailOpen(-2, WinFailure(GetLastError(), EPortFailure::kLineSettings), port);
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (!SetCommState(port, &dcb))
        return FailOpen(-3, WinFailure(GetLastError(), EPortFailure::kLineSettings), port);

    // A read ends kReadIntervalMs after its bytes stop, or after kReadIdleMs;
    // a byte's write may take 100 ms plus 500 ms.
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(port, &timeouts))
        return FailOpen(-4, WinFailure(GetLastError(), EPortFailure::kLineSettings), port);
    timeouts.ReadIntervalTimeout = kReadIntervalMs;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = kReadIdleMs;
    timeouts.WriteTotalTimeoutMultiplier = 100;
    timeouts.WriteTotalTimeoutConstant = 500;
    if (!SetCommTimeouts(port, &timeouts))
        return FailOpen(-5, WinFailure(GetLastError(), EPortFailure::kLineSettings), port);

    // Manual-reset events: each transfer resets its own; the wake stays set
    // until the close.
    HANDLE readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (readEvent == nullptr || writeEvent == nullptr || wakeEvent == nullptr) {
        const DWORD error = GetLastError();
        for (HANDLE h : {readEvent, writeEvent, wakeEvent})
            if (h != nullptr)
                CloseHandle(h);
        return FailOpen(-6, WinFailure(error, EPortFailure::kOther), port);
    }
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    SPortOpen out;
    out.port = std::make_unique<CWinPort>(port, readEvent, writeEvent, wakeEvent);
    return out;
}

} // namespace qlx::detail
