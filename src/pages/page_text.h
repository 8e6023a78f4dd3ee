// The fixed half of the pages, described once for both windows: each
// control's words, access key, tooltip and hint, and the file choosers'
// titles and filters. The Qt window sets its controls' texts from here.
//
// The Win32 window keeps its captions in its dialog resources
// (QlxBsUserCfg.rc), beside their places in dialog units, and its window
// tests check them against this description. That is the practice on
// Windows: a dialog template holds each caption with the room measured for
// it, the dialog manager creates every control with its text (nothing to set
// and lay out again after it shows), and the texts are translated and
// resized together in the resource. What the Win32 window sets at run time
// (the open button's two captions, 停止's, the tab titles, the tooltips, the
// grey hints, the filters) it takes from here.
//
// The settings themselves are named by the settings table (SSettingInfo's
// label); the Win32 settings page frames them in the group boxes and labels
// of the station maker's own dialog, which keep their texts as they stand.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qlx::pages
{

// One entry of a file chooser's list: its name and its patterns ("*.csv",
// several separated by ';'; "*" is every file).
struct SFileFilter {
    const char* name;
    const char* patterns;
};

struct SFileChooserText {
    const char* title; // "" for the system's own
    std::vector<SFileFilter> filters;
};

// The controls of the pages whose words are fixed. 刷新 is the same control
// on the settings page and the production page.
enum class EPageControl {
    // 常规设置
    kConnectionGroup,
    kPortLabel,
    kOpenPort,
    kClosePort,
    kRefresh,
    kRead,
    kSaveProfile,
    kLoadProfile,
    kVerify,
    kSet,
    kSettingsGroup,
    // 导入配置
    kScriptGroup,
    kScriptLabel,
    kScriptPath,
    kBrowseScript,
    kImport,
    // 批量配置
    kPortsGroup,
    kPortPath,
    kAddPort,
    kOverrideGroup,
    kProfileLabel,
    kProfilePath,
    kBrowseProfile,
    kNoOverride,
    kChannelFrom,
    kSkipLabel,
    kSkip,
    kNextChannel,
    kPlanRadio,
    kPlanPath,
    kBrowsePlan,
    kStart,
    kStop,
    kExport,
    // The main window's, beside the tabs: 帮助 and its menu's About item.
    kHelp,
    kAbout,
};

struct SControlText {
    const char* words; // without the access key: "读取", "保存配置…", "端口：", "" none
    char key;          // the access key's letter, 0 when none
    const char* tip;   // what the control does, "" nothing; why a control cannot
                       // be used comes from the page's model instead
    const char* hint = ""; // what an empty field shows in grey, "" nothing
};
const SControlText& PageControlText(EPageControl control);

// The caption the control shows: its words with its access key ("读取(&R)",
// "保存配置(&P)…", "端口(&D)：").
std::string Caption(EPageControl control);
// What the empty field shows in grey: its hint, with the system's own kind of
// port name where it asks for one ("如 /dev/serial/by-id/…", "如 COM10").
std::string Hint(EPageControl control);

// The pages' titles on their tabs, in the tabs' order: 常规设置, 导入配置,
// 批量配置.
std::span<const char* const> PageTitles();

// The file choosers of 保存配置 (`save`) and 载入配置, and of 打开 on the
// import page.
SFileChooserText ProfileFileChooser(bool save);
SFileChooserText ScriptFileChooser();

} // namespace qlx::pages
