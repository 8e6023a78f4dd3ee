// The window in the simulated world: the real settings page model and import
// page model, driven the way both windows drive them (their reactions carried
// out on the line, the notifications routed to the pages with the delay of a
// queued call, each dialogue started on a worker of its own) but on the
// world's loop and actors instead of a toolkit.
#pragma once

#include "pages/import_page_model.h"
#include "pages/settings_page_model.h"
#include "sim_world.h"
#include "virtual_line.h"

#include <functional>
#include <map>
#include <string>

namespace qlx::simtest
{

// A dialogue the window started, for the run's checks.
struct SDialogueRun {
    int id = 0;
    int kind = 0;       // EDialogue
    SBsSettings record; // a write-down's record as it began
    SimTime startedAt = 0;
};

class CSimWindow
{
public:
    // Called on the world's loop for every notification the line posts
    // (before the pages see it), and for every line a model put in a pane.
    struct SHooks {
        std::function<void(const SNotification&, int actorId)> posted;
        std::function<void(const std::string& line)> paneLine;
        std::function<void(const SDialogueRun&)> started;
        // Just before the pages handle a notification.
        std::function<void(const SNotification&, int actorId)> handling;
    };

    CSimWindow(CSimWorld& world, CVirtualLine& line, SHooks hooks);
    ~CSimWindow();

    void Start();

    // The operator.
    void ClickOpen();
    void ClickRead();
    void ClickSet();
    void EditText(pages::EControl control, const std::string& text);
    void ChooseItem(pages::EControl control, int index);
    void LoadProfile(const std::string& path);
    void SetVerify(bool on);
    void Import(const std::string& scriptPath);
    // Escape while the tool talks to the station: the window asks, the
    // operator confirms, the dialogue stops between two lines and the port
    // closes, as the window's close does.
    void StopAndClose();

    // A notification the line posts (the line's sink while the window is the
    // program using it).
    void Post(SNotification note) { Deliver(std::move(note), m_line.CurrentActorId()); }

    pages::SettingsPageModel& Settings() { return m_settings; }
    pages::ImportPageModel& ImportPage() { return m_import; }
    const SDialogueRun* Run(int id) const;
    // Notifications posted and not yet handled by the pages.
    bool NotesPending() const { return m_notesPending > 0; }

private:
    void Carry(const pages::SSettingsReaction& reaction);
    void CarryImport(const pages::SImportReaction& reaction);
    void Deliver(SNotification note, int actorId);
    int SpawnDialogue(int kind, std::function<void()> body);
    void SyncPortOpen();

    CSimWorld& m_world;
    CVirtualLine& m_line;
    SHooks m_hooks;
    pages::SettingsPageModel m_settings;
    pages::ImportPageModel m_import;
    bool m_importPortOpen = false;
    SimTime m_uiFree = 0; // the queued calls run in order
    int m_notesPending = 0;
    int m_nextRun = 1;
    std::map<int, SDialogueRun> m_runs;
    std::string m_profilePath;
};

} // namespace qlx::simtest
