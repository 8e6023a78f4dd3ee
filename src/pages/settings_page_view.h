// What the settings page shows, and what it is asked to do, as the page
// model hands them to a front end: the view state it renders after every
// call, and the reaction to one operator action or core notification, whose
// commands are data (start this dialogue, open this port, show this message,
// choose a profile file in this folder).
#pragma once

#include "pages/page_text.h"
#include "pages/settings_controls.h"

#include <optional>
#include <string>
#include <vector>

namespace qlx::pages
{

// One settings control as the page shows it.
struct SControlView {
    bool enabled = false;
    std::string toolTip;            // why the station does not offer it; ""
    std::vector<std::string> items; // a list's items; empty for the edits
    int selected = -1;              // a list's item; -1: none
    std::string text;               // an edit's text
    bool marked = false;            // differs from what the station holds
    // Shown in place of a value the control does not hold ("不支持" for a
    // setting the connected firmware does not offer); "" for none.
    std::string placeholder;
};

struct SProgressView {
    bool visible = false;
    // Steps 0: the dialogue has started but not yet said how long it is (a
    // busy bar).
    int step = 0;
    int steps = 0;
    std::string title; // the dialogue's name ("读取配置"), shown before step/steps
};

struct SSettingsView {
    SControlView controls[kControlCount];
    // The port box: its entries, the entry chosen (-1: a typed path or
    // nothing) and its text.
    std::vector<std::string> portItems;
    int portSelected = -1;
    std::string portText;
    bool portOpen = false;      // also whether the import page may be used
    bool portChoosable = true;  // the box and 刷新
    std::string openButtonText; // 打开端口(&O) / 关闭端口(&C)
    bool setEnabled = false;
    // Why 设置 (and the settings it would write) cannot be used now, for a
    // tooltip; "" while it can.
    std::string setToolTip;
    bool readEnabled = false;
    bool saveProfileEnabled = false;
    bool loadProfileEnabled = false;
    bool verifyChecked = false;
    std::string status;
    // The status line holds a failure (a dialogue that failed, a lost port,
    // a verify that found differences): drawn as a warning.
    bool statusFailed = false;
    SProgressView progress;
};

// A dialogue the front end starts on a worker, on the model's record
// (SettingsPageModel::Record): the write-down writes it, the read-back fills
// it. The front end tells LaunchRequested() once the worker has started.
enum class EDialogueStart { kNone, kReadBack, kWriteDown };

struct SPortToOpen {
    std::string path;
};

enum class EMessageKind { kPlain, kWarning };

struct SPageMessage {
    EMessageKind kind = EMessageKind::kWarning;
    std::string text;
    // The control to put the focus on once the message has been read
    // (EControl; -1 none), and whether to select its text for retyping.
    int focus = -1;
    bool selectAll = false;
};

// A profile file to choose: to save into or to load, starting in `folder`.
// The front end answers with ProfileChosen (an empty path: cancelled).
struct SProfileChoice {
    bool save = false;
    std::string folder;
    SFileChooserText text; // the dialog's caption and the files it lists
    std::string suffix;    // added to a name saved without one
};
// The choice of a profile file to save (`save`) or to load in `folder`.
SProfileChoice ProfileFileChoice(bool save, const std::string& folder);

struct SSettingsReaction {
    // Lines for the log pane now, each with its time of day.
    std::vector<std::string> logLines;
    // Lines posted through the link's sink (NotifyLog): they reach the pane
    // after what is already queued for it.
    std::vector<std::string> postedLines;
    bool closePort = false;
    // Open this port, then tell OpenSucceeded or OpenFailed.
    std::optional<SPortToOpen> openPort;
    EDialogueStart start = EDialogueStart::kNone;
    std::optional<SPageMessage> message;
    std::optional<SProfileChoice> chooseProfile;
    // Adapters came or went: list the ports again a moment later (the page's
    // settle timer), then call PortsSettled.
    bool settlePorts = false;
    // The action was refused or failed (a profile not saved or loaded).
    bool failed = false;
};

} // namespace qlx::pages
