#include "sim_window.h"

#include "protocol/script_import.h"
#include "protocol/settings.h"

namespace qlx::simtest
{
namespace
{

// How long a queued call waits behind the window's other work: mostly a
// moment, now and then much longer (a large pane to append to, a slow
// machine), which is when a page shows values the station no longer holds.
constexpr int kQueuedCallMs = 40;
constexpr int kBusyWindowMs = 1500;

pages::SSettingsPageOptions Options(CSimWorld& world, CVirtualLine& line)
{
    pages::SSettingsPageOptions options;
    SSerInfo port;
    port.path = "sim:line";
    port.comName = "SIM";
    port.displayName = "模拟线路 (SIM)";
    options.fixedPorts = {port};
    options.listPorts = [](std::vector<SSerInfo>&) {};
    options.typedPortPresent = [](const std::string&) { return true; };
    options.cataloguePath = [](int) { return std::string("/nonexistent/catalogue.txt"); };
    options.linkFamily = [&line] { return line.State().family; };
    options.workersIdle = [&world] { return world.Alive().empty(); };
    return options;
}

} // namespace

CSimWindow::CSimWindow(CSimWorld& world, CVirtualLine& line, SHooks hooks)
    : m_world(world), m_line(line), m_hooks(std::move(hooks)), m_settings(Options(world, line))
{
    m_line.SetSink(
        [this](SNotification note) { Deliver(std::move(note), m_line.CurrentActorId()); });
}

CSimWindow::~CSimWindow()
{
    m_line.SetSink({});
}

void CSimWindow::Start()
{
    Carry(m_settings.Start());
    m_settings.SelectPort(0);
}

const SDialogueRun* CSimWindow::Run(int id) const
{
    const auto found = m_runs.find(id);
    return found != m_runs.end() ? &found->second : nullptr;
}

void CSimWindow::Deliver(SNotification note, int actorId)
{
    // Posted from a dialogue (an actor) or the line; handled by the pages in
    // the order posted, a moment later.
    if (m_hooks.posted)
        m_hooks.posted(note, actorId);
    const int delay =
        m_world.Chance(0.1) ? m_world.Uniform(0, kBusyWindowMs) : m_world.Uniform(0, kQueuedCallMs);
    m_uiFree = std::max(m_uiFree, m_world.Now() + delay);
    ++m_notesPending;
    m_world.At(m_uiFree, [this, note = std::move(note), actorId] {
        --m_notesPending;
        if (m_hooks.handling)
            m_hooks.handling(note, actorId);
        // Both windows route alike: the import page hears of its own lines
        // and of the dialogues; the settings page of everything else.
        const bool toConfig = note.code != WM_IMP_APPENDLOG && note.code != WM_IMP_ENABLE;
        const bool toImport = note.code == WM_IMP_APPENDLOG || note.code == WM_IMP_ENABLE ||
                              note.code == WM_DLG_STARTED || note.code == WM_DLG_ENDED ||
                              note.code == WM_DLG_PROGRESS || note.code == WM_DLG_FAILED;
        if (toImport)
            CarryImport(m_import.OnNotification(note));
        if (toConfig)
            Carry(m_settings.OnNotification(note));
    });
}

void CSimWindow::Carry(const pages::SSettingsReaction& r)
{
    for (const std::string& line : r.logLines)
        if (m_hooks.paneLine)
            m_hooks.paneLine(line);
    for (const std::string& line : r.postedLines)
        NotifyLog(m_line, line);
    if (r.closePort)
        m_line.Close();
    if (r.openPort) {
        if (!m_line.Open()) {
            SPortFailure failure;
            failure.cause = EPortFailure::kBusy;
            Carry(m_settings.OpenFailed(failure));
            return;
        }
        m_settings.OpenSucceeded(m_line.State().connection);
    }
    m_settings.StartDialogue(r.start, m_line, [this](int kind, std::function<void()> body) {
        SpawnDialogue(kind, std::move(body));
        return true;
    });
    if (r.chooseProfile)
        Carry(m_settings.ProfileChosen(r.chooseProfile->save,
                                       r.chooseProfile->save ? std::string() : m_profilePath));
    SyncPortOpen();
}

void CSimWindow::SyncPortOpen()
{
    const bool open = m_settings.View().portOpen;
    if (open != m_importPortOpen) {
        m_importPortOpen = open;
        CarryImport(m_import.SetPortOpen(open));
    }
}

void CSimWindow::CarryImport(const pages::SImportReaction& r)
{
    for (const std::string& text : r.logTexts)
        if (m_hooks.paneLine)
            m_hooks.paneLine(text);
    if (r.startReplay) {
        const std::string path = *r.startReplay;
        SpawnDialogue(kDialogueImport, [this, path] { ImportScript(m_line, path.c_str()); });
    }
}

int CSimWindow::SpawnDialogue(int kind, std::function<void()> body)
{
    SDialogueRun run;
    run.id = m_nextRun++;
    run.kind = kind;
    run.record = m_settings.Record();
    run.startedAt = m_world.Now();
    m_runs[run.id] = run;
    if (m_hooks.started)
        m_hooks.started(run);
    CActor* actor = m_world.Spawn("dialogue " + std::to_string(run.id), std::move(body));
    m_line.TagActor(actor, run.id);
    return run.id;
}

void CSimWindow::ClickOpen()
{
    Carry(m_settings.ClickOpen());
}

void CSimWindow::ClickRead()
{
    Carry(m_settings.ClickRead());
}

void CSimWindow::ClickSet()
{
    Carry(m_settings.ClickSet());
}

void CSimWindow::EditText(pages::EControl control, const std::string& text)
{
    if (!m_settings.SettingsEditable())
        return;
    m_settings.EditText(control, text);
}

void CSimWindow::ChooseItem(pages::EControl control, int index)
{
    if (!m_settings.SettingsEditable())
        return;
    Carry(m_settings.ChooseItem(control, index));
}

void CSimWindow::LoadProfile(const std::string& path)
{
    if (!m_settings.LoadProfileEnabled())
        return;
    m_profilePath = path;
    Carry(m_settings.ClickLoadProfile());
}

void CSimWindow::SetVerify(bool on)
{
    m_settings.SetVerifyAfterWrite(on);
}

void CSimWindow::Import(const std::string& scriptPath)
{
    m_import.EditPath(scriptPath);
    CarryImport(m_import.ImportPressed(true));
}

void CSimWindow::StopAndClose()
{
    // The window's close with a dialogue running: the operator confirms,
    // the dialogue stops at its next step boundary and the port closes. The
    // run lets the stop go once every worker has ended.
    m_line.RequestStop(true);
    if (m_settings.PortState() != pages::EPortState::kClosed)
        Carry(m_settings.ClickOpen());
}

} // namespace qlx::simtest
