// The production page's worker pool and results: one qlxbs-cli process per
// port of the run, started one per turn of the message loop, their event
// lines handed to the model and its commands to their stdin, restarts after
// a crash, stopping them (closing stdin or "finish", then killing what does
// not stop in time), the rows of the results table with their colours and
// beeps, the end of a run, and the export as CSV.
#include "win/production_page.h"

#include "win/dialog_text.h"
#include "win/list_view.h"
#include "win/message_box.h"
#include "win/resource.h"

#include "diag/log.h"
#include "platform/win_text.h"

#include <commctrl.h>

#include <cstdio>

namespace qlx::win
{

namespace
{

constexpr COLORREF kGreen = RGB(0xc8, 0xf0, 0xc8);
constexpr COLORREF kRed = RGB(0xf8, 0xc4, 0xc4);

std::string Now()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    return text;
}

} // namespace

bool CProductionPage::Running() const
{
    for (const auto& [name, worker] : m_workers) {
        if (worker->Running())
            return true;
    }
    return !m_restarts.empty() || !m_startQueue.empty();
}

bool CProductionPage::HoldsPort(const std::string& path) const
{
    const std::string device = pages::DevicePath(path);
    for (const auto& [name, worker] : m_workers) {
        if (worker->Running() && pages::DevicePath(m_paths.at(name)) == device)
            return true;
    }
    return false;
}

void CProductionPage::StartNextQueued()
{
    if (m_startQueue.empty())
        return;
    const std::string name = m_startQueue.front();
    m_startQueue.pop_front();
    if (m_model.Run() && !m_model.Ending())
        StartWorker(name);
    if (!m_startQueue.empty())
        PostMessageW(Window(), kWmStartNext, 0, 0);
    UpdatePortStatus();
    FinishRunIfDone();
}

void CProductionPage::StartWorker(const std::string& name)
{
    // The port's worker before has ended (its end was handled): letting it
    // go waits for nothing.
    m_workers.erase(name);
    auto worker = std::make_unique<CProductionWorker>(
        name, m_workerProgram,
        m_model.WorkerArguments(LogFolder(), m_options.workerOptions, m_paths.at(name)), Window(),
        m_nextSerial++);
    CProductionWorker& started = *worker;
    m_workers[name] = std::move(worker);
    m_model.WorkerStarted(name);
    started.Start();
}

void CProductionPage::OnLine(const SWorkerPost& post)
{
    const auto worker = m_workers.find(post.port);
    if (worker == m_workers.end() || worker->second->Serial() != post.serial)
        return;
    Apply(m_model.OnLine(post.port, post.line));
    UpdatePortStatus();
    ApplyState();
}

void CProductionPage::OnWorkerEnded(const SWorkerPost& post)
{
    const auto worker = m_workers.find(post.port);
    if (worker == m_workers.end() || worker->second->Serial() != post.serial)
        return;
    CProductionWorker& ended = *worker->second;
    ended.Ended();
    ended.Join(); // its threads have posted their last
    if (!m_model.Run())
        return;
    const pages::SProductionReaction reaction =
        m_model.OnWorkerEnded(post.port, post.exitCode, post.failedToStart, ended.InputClosed(),
                              ended.LastErrorText(), Now());
    Apply(reaction);
    if (reaction.restart)
        RestartLater(post.port);
    UpdatePortStatus();
    FinishRunIfDone();
    ApplyState();
}

void CProductionPage::RestartLater(const std::string& name)
{
    const UINT_PTR timer = m_nextRestartTimer++;
    m_restarts[timer] = name;
    SetTimer(Window(), timer, m_options.restartPauseMs, nullptr);
}

void CProductionPage::OnRestartTimer(UINT_PTR timer)
{
    KillTimer(Window(), timer);
    const auto restart = m_restarts.find(timer);
    if (restart == m_restarts.end())
        return; // the run was ended while it waited
    const std::string name = restart->second;
    m_restarts.erase(restart);
    if (m_model.MayStart(name))
        StartWorker(name);
    UpdatePortStatus();
    FinishRunIfDone();
    ApplyState();
}

void CProductionPage::Apply(const pages::SProductionReaction& reaction)
{
    for (const pages::SWorkerCommand& command : reaction.commands) {
        const auto worker = m_workers.find(command.port);
        if (worker == m_workers.end())
            continue;
        if (command.kind == pages::SWorkerCommand::kSendLine)
            worker->second->SendLine(command.line);
        else
            worker->second->CloseInput();
    }
    if (reaction.row)
        ShowRow(*reaction.row);
    SetItemText(Window(), IDC_PROD_SUMMARY, m_model.Summary());
}

void CProductionPage::AskWorkersToStop()
{
    // A closed stdin is the one stop request a worker gets on every platform;
    // it ends at a step boundary and reports the station it was serving.
    m_model.StopNow();
    m_startQueue.clear();
    for (const auto& [timer, name] : m_restarts)
        KillTimer(Window(), timer);
    m_restarts.clear();
    for (auto& [name, worker] : m_workers)
        worker->CloseInput();
}

void CProductionPage::KillRemainingWorkers()
{
    // Asked to stop and still running after the wait: only killing is left.
    // Each killed worker leaves a red row for its station.
    for (auto& [name, worker] : m_workers) {
        if (worker->Running()) {
            LogPrint(kLogWarning, "Production run: the worker of %s did not stop in time; killed.",
                     name.c_str());
            worker->Kill();
        }
    }
}

void CProductionPage::StopAndWait(DWORD timeoutMs)
{
    if (!Running())
        return;
    AskWorkersToStop();
    std::vector<HANDLE> processes;
    for (auto& [name, worker] : m_workers) {
        if (worker->Running() && worker->Process() != nullptr)
            processes.push_back(worker->Process());
    }
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (HANDLE process : processes) {
        const ULONGLONG now = GetTickCount64();
        WaitForSingleObject(process, now < deadline ? static_cast<DWORD>(deadline - now) : 0);
    }
    KillTimer(Window(), kKillTimer);
    KillRemainingWorkers();
    // Every reader has posted its last line and the end: the page takes them
    // in now, so that the rows of the stations stopped are there.
    for (auto& [name, worker] : m_workers)
        worker->Join();
    TakePostedWorkerMessages();
    FinishRunIfDone();
}

void CProductionPage::TakePostedWorkerMessages()
{
    MSG message;
    while (PeekMessageW(&message, Window(), kWmWorkerLine, kWmWorkerEnded, PM_REMOVE))
        OnMessage(message.message, message.wParam, message.lParam);
}

void CProductionPage::ShowRow(const pages::SFinishedRow& finished)
{
    const pages::SResultRow& row = m_model.Results().at(finished.index);
    HWND list = Item(IDC_PROD_RESULTS);
    const int at =
        AppendListRow(list, {std::to_string(row.run), row.time, row.port, row.family,
                             row.version > 0 ? std::to_string(row.version) : std::string(),
                             row.channel ? std::to_string(*row.channel) : std::string(),
                             row.changes, row.verify, row.ok ? std::string("成功") : row.failure});
    SendMessageW(list, LVM_ENSUREVISIBLE, at, FALSE);
    ApplyState();

    MessageBeep(MB_OK);
    m_beepsLeft = finished.beeps - 1;
    if (m_beepsLeft > 0)
        SetTimer(Window(), kBeepTimer, kSecondBeepMs, nullptr);
}

bool CProductionPage::OnResultsNotify(const NMHDR& header, LRESULT* result)
{
    if (header.code != NM_CUSTOMDRAW)
        return false;
    auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return true;
    }
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // Green or red by the row's result, black words on both.
        const size_t index = draw.nmcd.dwItemSpec;
        const std::vector<pages::SResultRow>& rows = m_model.Results();
        if (index < rows.size()) {
            draw.clrTextBk = rows[index].ok ? kGreen : kRed;
            draw.clrText = RGB(0, 0, 0);
        }
        *result = CDRF_NEWFONT;
        return true;
    }
    return false;
}

void CProductionPage::FinishRunIfDone()
{
    if (!m_model.Run() || Running())
        return;
    KillTimer(Window(), kKillTimer);
    if (m_model.RunEnded())
        SetItemText(Window(), IDC_PROD_SUMMARY, m_model.Summary());
    ApplyState();
}

void CProductionPage::OnExport()
{
    const std::string path = ChooseFile(EChooser::kExport);
    if (!path.empty())
        ExportCsv(path);
}

bool CProductionPage::ExportCsv(const std::string& path)
{
    // The model's bytes as they are: the same file as the Qt window writes
    // (UTF-8 with its mark, CR LF), which Excel opens with the Chinese intact.
    const std::string csv = m_model.Csv();
    HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = ERROR_SUCCESS;
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
    } else {
        DWORD written = 0;
        if (!WriteFile(file, csv.data(), static_cast<DWORD>(csv.size()), &written, nullptr) ||
            written != csv.size())
            error = GetLastError();
        if (!CloseHandle(file) && error == ERROR_SUCCESS)
            error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        ShowMessage(
            GetAncestor(Window(), GA_ROOT),
            pages::ProductionPageModel::ExportFailedWords(WindowsPath(path), WindowsErrorText(error)),
            MB_ICONWARNING);
        return false;
    }
    m_model.Exported();
    return true;
}

} // namespace qlx::win
