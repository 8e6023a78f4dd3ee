// Notifications from the core to the pages.
#include "protocol/notify.h"

#include <mutex>
#include <utility>

namespace qlx
{

namespace
{

// Held around every Post so that NotifySetSink(nullptr) cannot return while a
// post is still inside the old sink. Recursive because a sink may itself post
// (a front end that reports a notification it could not deliver).
std::recursive_mutex g_sinkLock;
INotifySink* g_sink = nullptr;

// A sender formats its text with "%s", so the text ends at its first zero
// byte, and then cuts it to the page's text size.
std::string PageText(const std::string& text, int maxBytes)
{
    return CutAtCharBoundary(std::string(text.c_str()), maxBytes);
}

void PostCode(int code, int flag = 0)
{
    SNotification note;
    note.code = code;
    note.flag = flag;
    NotifyPost(std::move(note));
}

} // namespace

void NotifySetSink(INotifySink* sink)
{
    std::lock_guard lock(g_sinkLock);
    g_sink = sink;
}

void NotifyPost(SNotification note)
{
    std::lock_guard lock(g_sinkLock);
    if (g_sink != nullptr)
        g_sink->Post(std::move(note));
}

std::string CutAtCharBoundary(const std::string& text, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (text.size() <= static_cast<size_t>(maxBytes))
        return text;
    // A UTF-8 character is at most four bytes: if the byte at the cut is a
    // continuation byte, back up to the lead byte of its character so that the
    // page never shows half a character. Text that is not UTF-8 (no lead byte
    // within three bytes) is cut where it stands.
    size_t cut = static_cast<size_t>(maxBytes);
    for (size_t back = 0; back < 4 && back <= cut; ++back) {
        unsigned char c = static_cast<unsigned char>(text[cut - back]);
        if ((c & 0xC0) != 0x80) {
            cut -= back;
            break;
        }
    }
    return text.substr(0, cut);
}

void NotifyLog(const std::string& text)
{
    SNotification note;
    note.code = WM_CFG_APPENDLOG;
    note.text = PageText(text, kCfgTextMax);
    NotifyPost(std::move(note));
}

void NotifyImportLog(const std::string& text)
{
    SNotification note;
    note.code = WM_IMP_APPENDLOG;
    note.text = PageText(text, kImpTextMax);
    NotifyPost(std::move(note));
}

void NotifyGetResult(int flag)
{
    PostCode(WM_CFG_GETRESULT, flag);
}
void NotifySetResult(int flag)
{
    PostCode(WM_CFG_SETRESULT, flag);
}
void NotifyShowSettings()
{
    PostCode(WM_CFG_SHOWSETTINGS);
}
void NotifyConnected()
{
    PostCode(WM_CFG_CONNECTED);
}
void NotifyReloadTally()
{
    PostCode(WM_CFG_RELOADTALLY);
}
void NotifyBanner(int family, int version)
{
    SNotification note;
    note.code = WM_LINK_BANNER;
    note.flag = family;
    note.step = version;
    NotifyPost(std::move(note));
}
void NotifyStepDone(int kind, int step, int steps, const char* what)
{
    SNotification note;
    note.code = WM_DLG_STEP_DONE;
    note.flag = kind;
    note.step = step;
    note.steps = steps;
    note.text = what != nullptr ? what : "";
    NotifyPost(std::move(note));
}

} // namespace qlx
