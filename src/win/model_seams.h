// The questions this window will ask the page models once they hold the
// answers. Each function below stands in for one such question; the pages
// call nothing else for these decisions, so that wiring the models in is a
// change of this file and its callers' one line each. What each returns now
// is the least that keeps the window usable: no decision of the Qt pages is
// repeated here.
#pragma once

#include "link/port_discovery.h"
#include "link/port_failure.h"
#include "protocol/notify.h"
#include "protocol/settings.h"
#include "protocol/station_link.h"

#include <optional>
#include <string>
#include <vector>

namespace qlx
{
class CTallyCatalogue;
}

namespace qlx::ui
{
class SettingsPageModel;
}

namespace qlx::win::seams
{

// ---- Main window ------------------------------------------------------------

// Whether closing now needs the operator's word, and the question to ask:
// first a dialogue with the station on `link` (or one the settings page has
// launched, `pageBusy`) or a production run under way; else changes on the
// settings page that the station does not hold (`unwritten`). The settings
// page model answers this once it holds it.
struct SCloseQuestion {
    bool ask = false;
    bool stopsDialogue = false; // yes stops the running dialogue first
    std::string text;
};
SCloseQuestion CloseQuestion(const CStationLink& link, bool pageBusy, bool unwritten);

// Lets the running dialogue end at its next step boundary (its last words
// still reach the pages) before the window closes.
void StopDialoguesForExit(CStationLink& link);

// The window's link to its station: attach the pages' sink when the window
// opens; close it, ending what still runs, and remove the sink before the
// pages go (no Post() after that).
void AttachStationLink(CStationLink& link, INotifySink& sink);
void CloseStationLinkForExit(CStationLink& link);

// ---- Ports (both pages) ------------------------------------------------------

// The ports a page lists: `fixed` first (the demo station), then those the
// system offers now, none twice. A failed discovery leaves its text in
// *failure and lists what was found before it. Now: just that.
std::vector<SSerInfo> ListedPorts(const std::vector<SSerInfo>& fixed, std::string* failure);

// ---- Settings page (常规设置) --------------------------------------------------

// Which entry to select after the port list was filled, given the port
// selected before (its path, "" at start-up): that port if still listed,
// else the first.
int PortToSelect(const std::vector<SSerInfo>& ports, const std::string& selectedPath);

// The settings page model answers the questions from here to the import
// page's once it holds them.

// The port that stays chosen after a close or a lost port: the listed entry
// of `path`, or, for a path no listing shows (typed), the text to leave in
// the box (index -1).
struct SPortChoice {
    int index = -1;
    std::string typed;
};
SPortChoice PortChoiceAfterClose(const std::vector<SSerInfo>& ports, const std::string& path);

// What 打开端口 opens: the listed entry `selected` while the box shows its
// text (`shown`), else the text typed into the box as a device name or
// path; nothing when the box is empty.
struct SPortToOpen {
    std::string path;
    std::string comName;
    std::string deviceText;
};
std::optional<SPortToOpen> PortToOpen(const std::vector<SSerInfo>& ports, int selected,
                                      const std::string& shownText);

// The port to show chosen at start-up, from the one remembered (`path`):
// its listed entry, or a device name typed before that names a port of this
// machine now; nothing for a port that is gone (an adapter not plugged in, an
// earlier simulated station).
SPortChoice RememberedPortChoice(const std::vector<SSerInfo>& ports, const std::string& path);

// Remembered values: the same keys as the Qt window's settings
// ("port/last", "settings/verifyAfterWrite"), kept under
// HKEY_CURRENT_USER\Software\qlxbs\QlxBsUserCfg. "" when none.
std::string RememberedValue(const std::string& key);
void Remember(const std::string& key, const std::string& value);

// The message when a port does not open: "端口打开失败" and what the cause
// means for the operator, the system's own text in brackets.
std::string OpenFailureWords(const SPortFailure& failure);

// The log pane's line when the open port went away (`why`: the system's
// text as the link reported it), and the cause's words for the model.
std::string LostPortWords(const std::string& why);
std::string LostPortLine(const std::string& words);

// The text the settings page's log pane gets for a core notification, with
// the time of day in front ("" for none): the link's own lines, and where
// and why a dialogue stopped.
std::string SettingsLogLine(const SNotification& note);
// A line of the page's own with the time of day in front. A lone CR or LF
// is dropped; CR LF stays a line break.
std::string TimedLine(const std::string& text);

// The lines the station's log gets after a read-back's result: its outcome,
// the settings the read-back could not fill, and a failure still to be looked
// into.
std::vector<std::string> ReadBackResultLines(bool ok, const ui::SettingsPageModel& model,
                                             const SBsSettings& read);
std::string WriteResultLine(bool ok);

// Verify after write: the lines that compare what was written with what was
// read back, and the member names that differ.
std::vector<std::string> VerifyLines(const SBsSettings& written, const SBsSettings& read,
                                     int family, int version, std::vector<std::string>* differing);

// The check of the channel and password edits before 设置: the integer at
// the start of each text and its range. Returns "" and fills the values, or
// the words that refuse it with the edit to focus (*refusedChannel).
std::string EditRefusal(const std::string& channelText, const std::string& passwordText,
                        int* channel, int* password, bool* refusedChannel);
// The integer at the start of a text ("12abc" reads 12); false when none.
bool ParseLeadingInt(const std::string& text, int* value);

// Only brand 0 (no switcher: the 25-pin input) lets the operator pick the
// interface and the input mode; a switcher brings its own.
bool InterfaceChosenByOperator(int brandIndex);

// The brand and model lists from the catalogue, padded with "编号 N" up to
// the station's value so that it stays selectable by its number.
std::vector<std::string> BrandItems(const CTallyCatalogue& catalogue, int shownBrand);
std::vector<std::string> ModelItems(const CTallyCatalogue& catalogue, int brandSlot,
                                    int shownModel);
// The interface and input mode that go with a model chosen (brand, model: the
// catalogue's numbers; model -1: the brand's first model); false when the
// catalogue names none.
bool ModelDefaults(const CTallyCatalogue& catalogue, int brand, int model, int* tallyType,
                   int* gpioType);

// How far the running dialogue has come, for the progress bar, after
// `note`: shown from its start to its end, step of steps.
struct SProgress {
    bool visible = false;
    int step = 0;
    int steps = 0;
};
SProgress DialogueProgress(const SNotification& note, SProgress before);

// ---- Import page (导入配置) -----------------------------------------------------

// What a press of 打开 or 导入 does. Now: nothing.
void ImportCommand(int controlId);
// The import page's status line. Now: empty.
std::string ImportStatusText();
// The text its log pane gets for a notification ("" for none). Now: the
// text of WM_IMP_APPENDLOG as it came.
std::string ImportLogText(const SNotification& note);

// ---- Production page (批量配置) ------------------------------------------------

// The column titles of the port list and of the results table.
std::vector<std::string> ProductionPortColumns();
std::vector<std::string> ProductionResultColumns();
// The status column's words for a port before any run. Now: empty.
std::string ProductionPortStatus(const SSerInfo& port);
// What a press of a production page button does (刷新, 选择…, 开始, 停止,
// 导出 CSV…, an override chosen). Now: nothing.
void ProductionCommand(int controlId);

} // namespace qlx::win::seams
