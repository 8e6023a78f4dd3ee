/*
 * Runs a child process behind three pipes and turns its output into window messages. Start makes
 * the pipes and the process, then two threads: one cuts stdout into lines and posts them, the
 * other collects stderr under m_mutex for LastErrorText. When stdout ends, the first waits for the
 * process and the second thread, then posts the end. A stop goes through CloseInput or Kill, after
 * which WaitForEnd or the destructor joins the threads.
 */
#include "win/production_worker.h"

#include "platform/win_text.h"

#include <memory>

namespace qlx::win
{

namespace
{

// A line longer than this is not an event of ours: it is cut and shown as a
// worker problem rather than let grow without end.
constexpr size_t kLongestLineBytes = 1 << 20;
constexpr size_t kStderrTailBytes = 2048;

// Ownership passes to the message only once it is queued; if posting fails, the unique_ptr still
// holds the post and frees it.
void Post(HWND page, UINT message, std::unique_ptr<SWorkerPost> post)
{
    if (PostMessageW(page, message, 0, reinterpret_cast<LPARAM>(post.get())))
        post.release();
}

// One argument quoted for the C runtime's reading of a command line: inside
// quotes, a run of backslashes is doubled only where a quote follows it (the
// closing one, or an escaped one within).
void AppendQuoted(std::wstring& line, const std::wstring& argument)
{
    // An empty argument must be quoted too, or it would vanish from the child's argv.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // For a\"b one backslash is pending at the quote, so 1 * 2 + 1 = 3 are written before it:
        // the child reads one backslash and a literal quote. Before any other character the run is
        // written as it stands.
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

void CloseIfOpen(HANDLE& handle)
{
    if (handle != nullptr)
        CloseHandle(handle);
    handle = nullptr;
}

} // namespace

SWorkerPost* TakeWorkerPost(LPARAM lparam)
{
    return reinterpret_cast<SWorkerPost*>(lparam);
}

std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& arguments)
{
    std::wstring line;
    AppendQuoted(line, program);
    for (const std::string& argument : arguments) {
        line += L' ';
        AppendQuoted(line, WideFromUtf8(argument));
    }
    return line;
}

CProductionWorker::CProductionWorker(std::string port, std::string program,
                                     std::vector<std::string> arguments, HWND page, unsigned serial)
    : m_port(std::move(port)), m_program(std::move(program)), m_arguments(std::move(arguments)),
      m_page(page), m_serial(serial)
{
}

CProductionWorker::~CProductionWorker()
{
    // The kill comes first because the readers return only when the pipes end; m_process is closed
    // last because ReadOutput waits on it.
    Kill();
    Join();
    CloseIfOpen(m_input);
    CloseIfOpen(m_process);
}

void CProductionWorker::Start()
{
    // The child's ends are inheritable, ours are not. Only this thread
    // starts processes, and it closes the child's ends right after the
    // start: no other child inherits them, so the pipes end with the worker.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    HANDLE childErrors = nullptr;
    // The first failure skips the remaining calls and leaves their handles null, which the
    // clean-up below passes over.
    bool piped = CreatePipe(&childInput, &m_input, &inherit, 0) &&
                 CreatePipe(&m_output, &childOutput, &inherit, 0) &&
                 CreatePipe(&m_errors, &childErrors, &inherit, 0);
    for (HANDLE ours : {m_input, m_output, m_errors}) {
        if (ours != nullptr)
            SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    }
    DWORD error = piped ? ERROR_SUCCESS : GetLastError();
    if (piped) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = childErrors;
        PROCESS_INFORMATION process{};
        const std::wstring program = WideFromUtf8(m_program);
        // CreateProcessW may write into the command line it is given, so this has to be a
        // modifiable string.
        std::wstring line = CommandLine(program, m_arguments);
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                           &startup, &process)) {
            CloseHandle(process.hThread);
            m_process = process.hProcess;
            m_processId = process.dwProcessId;
        } else {
            error = GetLastError();
        }
    }
    CloseIfOpen(childInput);
    CloseIfOpen(childOutput);
    CloseIfOpen(childErrors);
    // No reader thread exists on this path, so the end is posted from here and a later Join has
    // nothing to wait for.
    if (m_process == nullptr) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stderrTail = WindowsErrorText(error);
        }
        CloseIfOpen(m_input);
        CloseIfOpen(m_output);
        CloseIfOpen(m_errors);
        auto end = std::make_unique<SWorkerPost>();
        end->port = m_port;
        end->exitCode = -1;
        end->failedToStart = true;
        end->serial = m_serial;
        Post(m_page, kWmWorkerEnded, std::move(end));
        return;
    }
    // Started before the output reader, which joins m_errorReader and so must find it already
    // assigned.
    m_errorReader = std::thread([this] { ReadErrors(); });
    m_outputReader = std::thread([this] { ReadOutput(); });
}

void CProductionWorker::ReadOutput()
{
    std::string partial;
    char buffer[4096];
    DWORD got = 0;
    const auto postLine = [this](std::string line) {
        auto post = std::make_unique<SWorkerPost>();
        post->port = m_port;
        post->line = std::move(line);
        post->serial = m_serial;
        Post(m_page, kWmWorkerLine, std::move(post));
    };
    // A read may stop mid-line or hold several lines. ReadFile fails once the pipe's last write
    // end is closed, which ends the loop.
    while (ReadFile(m_output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        partial.append(buffer, got);
        size_t start = 0;
        for (;;) {
            const size_t end = partial.find('\n', start);
            if (end == std::string::npos)
                break;
            // The worker writes "\n"; a CR before it is the C runtime's text mode.
            size_t length = end - start;
            // With "ab\r\ncd" the newline is at 3, so length drops from 3 to 2 and "ab" is posted;
            // "cd" stays in partial for the next read.
            if (length > 0 && partial[end - 1] == '\r')
                --length;
            postLine(partial.substr(start, length));
            start = end + 1;
        }
        partial.erase(0, start);
        // Only an unfinished line is left here. Past 1048576 bytes its first 200 are posted and
        // the rest dropped; what still follows, up to the next newline, counts as a new line.
        if (partial.size() > kLongestLineBytes) {
            postLine(partial.substr(0, 200));
            partial.clear();
        }
    }
    // Cut off mid-line: what there is, is shown as it is.
    if (!partial.empty())
        postLine(partial);
    // Its stdout ends with the process (nobody else holds its write end).
    WaitForSingleObject(m_process, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(m_process, &exitCode);
    if (m_errorReader.joinable())
        m_errorReader.join(); // the stderr tail is complete when the end is read
    // Posted last, so the page finds every line of this worker queued ahead of its end.
    auto end = std::make_unique<SWorkerPost>();
    end->port = m_port;
    end->exitCode = static_cast<int>(exitCode);
    end->serial = m_serial;
    Post(m_page, kWmWorkerEnded, std::move(end));
}

void CProductionWorker::ReadErrors()
{
    char buffer[1024];
    DWORD got = 0;
    while (ReadFile(m_errors, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        // Locked only after the read returns, so LastErrorText never waits on a silent child.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stderrTail.append(buffer, got);
        if (m_stderrTail.size() > kStderrTailBytes)
            m_stderrTail.erase(0, m_stderrTail.size() - kStderrTailBytes);
    }
}

std::string CProductionWorker::LastErrorText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t first = m_stderrTail.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = m_stderrTail.find_last_not_of(" \t\r\n");
    return m_stderrTail.substr(first, last - first + 1);
}

void CProductionWorker::SendLine(const std::string& line)
{
    if (m_inputClosed || m_input == nullptr)
        return;
    const std::string bytes = line + "\n";
    DWORD written = 0;
    WriteFile(m_input, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void CProductionWorker::CloseInput()
{
    if (m_inputClosed)
        return;
    m_inputClosed = true;
    CloseIfOpen(m_input);
}

void CProductionWorker::Kill()
{
    // A wait of zero only asks whether the process still runs; one that has ended keeps its own
    // exit code.
    if (m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT)
        TerminateProcess(m_process, 1);
}

bool CProductionWorker::Running() const
{
    return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

bool CProductionWorker::WaitForEnd(int timeoutMs)
{
    // On a timeout the threads are left running, so the call can be repeated or followed by Kill.
    // A process that never started counts as ended.
    if (m_process != nullptr &&
        WaitForSingleObject(m_process, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0)
        return false;
    Join();
    return true;
}

void CProductionWorker::Join()
{
    // The output reader goes first: it joins the error reader itself, and two threads must not
    // join the same one.
    if (m_outputReader.joinable())
        m_outputReader.join();
    if (m_errorReader.joinable())
        m_errorReader.join();
    // Closed only after both joins, as the readers use these handles until they return.
    CloseIfOpen(m_output);
    CloseIfOpen(m_errors);
}

} // namespace qlx::win
