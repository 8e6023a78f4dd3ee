// Notifications from the core to the pages.
//
// The receive thread and the dialogue workers never touch the user interface:
// they post notifications to the sink of their station link, which the front
// end sets (the window program hands them to its pages as queued calls; the
// command-line front end prints them). Posting never waits for the page. Every
// text travels as its own copy, cut to its size at a UTF-8 character
// boundary, so a page always shows a text as it was when posted. Two links in
// one process have two sinks: a page hears only of its own station.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qlx
{

class IStationIo;

// The pages' notification numbers.
enum ENotifyCode : int {
    WM_CFG_APPENDLOG = 1147,    // text: append to the settings page's log pane
    WM_CFG_GETRESULT = 1148,    // flag: read-back outcome, 1 success, 0 failure
    WM_CFG_SETRESULT = 1149,    // flag: write-down outcome, 1 success, 0 failure
    WM_CFG_SHOWSETTINGS = 1150, // copy the settings record into the controls
    WM_CFG_CONNECTED = 1151,    // login confirmed: start the read-back
    WM_CFG_RELOADTALLY = 1152,  // reload the catalogue of the detected family
    WM_IMP_APPENDLOG = 1157,    // text: append to the import page's log pane; flag
                                // kImportCannotOpen on the line that says the script
                                // could not be read, kImportMalformedLine (step: the
                                // line's number) on the summary of a replay that a
                                // malformed line stopped
    WM_IMP_ENABLE = 1158,       // flag: 1 enables, 0 disables the import page's buttons

    // Beyond the pages' original set:
    WM_DLG_STARTED = 1170,  // flag: EDialogue kind; a dialogue holds the link
    WM_DLG_PROGRESS = 1171, // step of steps: the dialogue is about to send line `step`;
                            // text: the setting's member name (import: the command)
    WM_DLG_ENDED = 1172,    // flag: EDialogue kind; step: lines sent; the link is free again
    WM_LINK_LOST = 1173,    // text: why; the open port went away (reported once)
    WM_DLG_FAILED = 1174,   // flag: EDialogue kind; step of steps, text and cause
                            // (EStepCause): where and why the dialogue ended early
    WM_LINK_BANNER = 1175,  // flag: family, step: version; a station started up
    // The station's reply to a write-down step's line was accepted: flag
    // EDialogue kind, step of steps, text the setting's member name. What a
    // write-down that stopped or failed later did put in.
    WM_DLG_STEP_DONE = 1176,
};

// The three dialogues with the station.
enum EDialogue : int { kDialogueReadBack = 0, kDialogueWriteDown = 1, kDialogueImport = 2 };

// Text sizes: the settings page's text holds at most 1023 bytes, the import
// page's 127.
inline constexpr int kCfgTextMax = 1023;
inline constexpr int kImpTextMax = 127;

// WM_IMP_APPENDLOG's flag on the line saying the script could not be read.
inline constexpr int kImportCannotOpen = 1;
// ... and on the summary of a replay stopped by a malformed line: a page must
// not read the lines sent before it as a replay that went through.
inline constexpr int kImportMalformedLine = 2;
// ... and on a line about the station's connection (a start-up seen, logged
// in) rather than the replay: the import page stamps it with the time of
// day, as the settings page's pane stamps every line.
inline constexpr int kImportConnectionLine = 3;

// A script pair's outcome, carried by the WM_IMP_APPENDLOG of its result line
// ("配置失败----write get 4"), so that a page can say more than the line does
// without reading its words.
struct SImportPairOutcome {
    bool passed = false;
    int cause = 0;        // EStepCause when it failed: no answer, unexpected answer, restarted
    std::string expected; // what the read line asked the reply to contain
    std::string reply;    // what the station answered, cut to kImportReplyMax bytes
};

// The most of a pair's reply a notification carries: more than any page shows.
inline constexpr int kImportReplyMax = 255;

struct SNotification {
    int code = 0;     // ENotifyCode
    int flag = 0;     // success flag, enable flag or EDialogue
    int step = 0;     // WM_DLG_PROGRESS: 1-based step about to run
    int steps = 0;    // WM_DLG_PROGRESS: steps the dialogue will send
    int cause = 0;    // WM_DLG_FAILED: EStepCause
    std::string text; // WM_CFG_APPENDLOG, WM_IMP_APPENDLOG, WM_LINK_LOST, WM_DLG_*
    // The station's connection the notification belongs to (SLinkState): a
    // dialogue's notifications carry the connection it ran in, a banner the
    // one it began. A page takes values only of the connection it shows.
    uint32_t connection = 0;
    // WM_IMP_APPENDLOG of a script pair's result line; empty for other lines.
    std::optional<SImportPairOutcome> pair;
};

class INotifySink
{
public:
    virtual ~INotifySink() = default;
    // Called on any thread; must not block on the receiving page.
    virtual void Post(SNotification note) = 0;
};

// Posts one notification to the link's sink (CStationLink::SetSink; a
// simulated line's own); dropped when the link has none. Any thread.
void NotifyPost(IStationIo& link, SNotification note);

// Cuts `text` to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutAtCharBoundary(const std::string& text, int maxBytes);

// Senders used by the start-up detector, the dialogues and the pages. Any
// thread.
void NotifyLog(IStationIo& link, const std::string& text); // WM_CFG_APPENDLOG, cut to 1023 bytes
// WM_IMP_APPENDLOG, 127 bytes
void NotifyImportLog(IStationIo& link, const std::string& text, int flag = 0, int step = 0);
// WM_IMP_APPENDLOG of a script pair's result line, with its outcome.
void NotifyImportPair(IStationIo& link, const std::string& text, SImportPairOutcome pair);
void NotifyGetResult(IStationIo& link, int flag);
void NotifySetResult(IStationIo& link, int flag);
void NotifyShowSettings(IStationIo& link);
void NotifyConnected(IStationIo& link);
void NotifyReloadTally(IStationIo& link);
void NotifyBanner(IStationIo& link, int family, int version); // WM_LINK_BANNER
// WM_DLG_STEP_DONE
void NotifyStepDone(IStationIo& link, int kind, int step, int steps, const char* what);

} // namespace qlx
