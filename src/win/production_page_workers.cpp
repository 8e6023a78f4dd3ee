// The production page's backend of the worker pool (pages/production_workers.h:
// the run's workers, restarts and stops are decided there), the rows of the
// results table with their colours and beeps, and the export as CSV.
#include "win/production_page.h"

#include "win/dialog_text.h"
#include "win/list_view.h"
#include "win/message_box.h"
#include "win/resource.h"

#include "diag/log.h"
#include "pages/production_page_text.h"
#include "platform/win_text.h"

#include <commctrl.h>

#include <cstdio>

namespace qlx::win
{

namespace
{

constexpr COLORREF kGreen = RGB(0xc8, 0xf0, 0xc8);
constexpr COLORREF kRed = RGB(0xf8, 0xc4, 0xc4);

} // namespace

// The pool's side of the page: worker processes made with CreateProcessW,
// later calls as posted messages and timers of the page, and what the pool
// reports shown on the page.
class CProductionPage::CWorkerBackend final : public pages::IProductionBackend
{
public:
    explicit CWorkerBackend(CProductionPage& page) : m_page(page) {}

    std::unique_ptr<pages::IWorkerProcess> MakeWorker(const pages::SWorkerLaunch& launch) override
    {
        return std::make_unique<CProductionWorker>(launch.port, launch.program, launch.arguments,
                                                   m_page.Window(), launch.serial);
    }

    void Later(int delayMs, std::function<void()> then) override
    {
        // A turn of the message loop is a message posted to the page; a
        // wait is one of its timers.
        if (delayMs <= 0) {
            m_soon.push_back(std::move(then));
            PostMessageW(m_page.Window(), kWmLater, 0, 0);
            return;
        }
        const UINT_PTR timer = m_nextTimer++;
        m_timed[timer] = std::move(then);
        SetTimer(m_page.Window(), timer, static_cast<UINT>(delayMs), nullptr);
    }

    void Changed(const pages::SProductionReaction* reaction) override
    {
        if (reaction != nullptr && reaction->row)
            m_page.ShowRow(*reaction->row);
        SetItemText(m_page.Window(), IDC_PROD_SUMMARY, m_page.m_model.Summary());
        m_page.UpdatePortStatus();
        m_page.ApplyState();
    }

    void RunFinished() override
    {
        SetItemText(m_page.Window(), IDC_PROD_SUMMARY, m_page.m_model.Summary());
        m_page.ApplyState();
    }

    void DeliverReports() override { m_page.TakePostedWorkerMessages(); }

    // kWmLater: the oldest call waiting for a turn of the loop.
    void RunSoon()
    {
        if (m_soon.empty())
            return;
        std::function<void()> then = std::move(m_soon.front());
        m_soon.pop_front();
        then();
    }

    // WM_TIMER of one of the waits; false when the timer is not one.
    bool RunTimed(UINT_PTR timer)
    {
        const auto found = m_timed.find(timer);
        if (found == m_timed.end())
            return false;
        KillTimer(m_page.Window(), timer);
        std::function<void()> then = std::move(found->second);
        m_timed.erase(found);
        then();
        return true;
    }

private:
    CProductionPage& m_page;
    std::deque<std::function<void()>> m_soon;
    std::map<UINT_PTR, std::function<void()>> m_timed;
    UINT_PTR m_nextTimer = kFirstWorkerTimer;
};

void CProductionPage::MakeWorkerPool()
{
    auto backend = std::make_unique<CWorkerBackend>(*this);
    m_backend = backend.get();
    m_workerBackend = std::move(backend);
    m_workers = std::make_unique<pages::CProductionWorkers>(
        m_model, *m_workerBackend, static_cast<int>(m_options.restartPauseMs));
}

bool CProductionPage::Running() const
{
    return m_workers->Running();
}

bool CProductionPage::HoldsPort(const std::string& path) const
{
    return m_workers->HoldsPort(path);
}

void CProductionPage::OnWorkerPost(UINT message, const SWorkerPost& post)
{
    if (message == kWmWorkerLine)
        m_workers->OnLine(post.port, post.serial, post.line);
    else
        m_workers->OnEnded(post.port, post.serial, post.exitCode, post.failedToStart);
}

void CProductionPage::OnLaterMessage()
{
    m_backend->RunSoon();
}

bool CProductionPage::OnWorkerTimer(UINT_PTR timer)
{
    return m_backend->RunTimed(timer);
}

void CProductionPage::StopAndWait(DWORD timeoutMs)
{
    m_workers->StopAndWait(static_cast<int>(timeoutMs));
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
    const int at = AppendListRow(list, pages::ResultCells(row));
    SendMessageW(list, LVM_ENSUREVISIBLE, at, FALSE);
    ApplyState();

    MessageBeep(MB_OK);
    m_beepsLeft = finished.beeps - 1;
    if (m_beepsLeft > 0)
        SetTimer(Window(), kBeepTimer, pages::ProductionPageModel::kBeepSpacingMs, nullptr);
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
        ShowMessage(GetAncestor(Window(), GA_ROOT),
                    pages::ProductionPageModel::ExportFailedWords(WindowsPath(path),
                                                                  WindowsErrorText(error)),
                    MB_ICONWARNING);
        return false;
    }
    m_model.Exported();
    return true;
}

} // namespace qlx::win
