// One qlxbs-cli process serving one port of a production run, on Windows.
// Its stdout carries one JSON event a line; its stdin takes the plan rows
// and, closed, asks it to stop. A reader thread per worker splits stdout into
// lines and posts each to the page's window, then posts the process's end;
// a second one keeps the tail of stderr (the words of why it failed). The
// threads never touch a control: the page acts on its own thread.
#pragma once

#include "pages/production_workers.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qlx::win
{

// Posted to the page. lParam: an SWorkerPost on the heap, which the page
// owns and frees (TakeWorkerPost).
inline constexpr UINT kWmWorkerLine = WM_APP + 30;
inline constexpr UINT kWmWorkerEnded = WM_APP + 31;

struct SWorkerPost {
    std::string port; // the model's name of the port
    std::string line; // kWmWorkerLine: the line, without its line end
    int exitCode = 0; // kWmWorkerEnded
    bool failedToStart = false;
    unsigned serial = 0; // which start of the port's worker
};

SWorkerPost* TakeWorkerPost(LPARAM lparam);

// The command line that hands `arguments` to a program's argv unchanged:
// each argument quoted by the rules the C runtime reads a command line by
// (backslashes count only before a quote).
std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& arguments);

// The process backend of the production worker pool
// (pages/production_workers.h) for the Win32 window.
class CProductionWorker final : public pages::IWorkerProcess
{
public:
    // `port`: the model's name of the port; the process is `program` with
    // `arguments`; lines and the end go to `page`.
    CProductionWorker(std::string port, std::string program, std::vector<std::string> arguments,
                      HWND page, unsigned serial);
    // Kills the process if it still runs and waits for the threads: the
    // page stops its workers in order before it lets one go.
    ~CProductionWorker() override;
    CProductionWorker(const CProductionWorker&) = delete;
    CProductionWorker& operator=(const CProductionWorker&) = delete;

    // Starts the process; when it cannot be started, its end is posted
    // (failedToStart) with the system's words in LastErrorText().
    void Start() override;
    // The process runs.
    bool Running() const override;
    DWORD ProcessId() const { return m_processId; }

    void SendLine(const std::string& line) override;
    void CloseInput() override;
    bool InputClosed() const override { return m_inputClosed; }
    void Kill() override;
    // Once the process has ended, waits for the reader threads too: its last
    // lines and its end are posted to the page when this returns true.
    bool WaitForEnd(int timeoutMs) override;
    std::string LastErrorText() const override;

private:
    void ReadOutput();
    void ReadErrors();
    // Waits until the reader threads are done (the process has ended and
    // its end is posted). Only after the process ended or was killed.
    void Join();

    std::string m_port;
    std::string m_program;
    std::vector<std::string> m_arguments;
    HWND m_page;
    unsigned m_serial;
    HANDLE m_process = nullptr;
    DWORD m_processId = 0;
    HANDLE m_input = nullptr;  // our end of its stdin
    HANDLE m_output = nullptr; // our end of its stdout
    HANDLE m_errors = nullptr; // our end of its stderr
    std::thread m_outputReader;
    std::thread m_errorReader;
    mutable std::mutex m_mutex;
    std::string m_stderrTail; // guarded by m_mutex
    bool m_inputClosed = false;
};

} // namespace qlx::win
