// Notifications from the core to the pages.
#include "protocol/notify.h"

#include "protocol/station_io.h"

#include <utility>

namespace qlx
{

namespace
{

// A sender formats its text with "%s", so the text ends at its first zero
// byte, and then cuts it to the page's text size.
std::string PageText(const std::string& text, int maxBytes)
{
    return CutAtCharBoundary(std::string(text.c_str()), maxBytes);
}

void PostCode(IStationIo& link, int code, int flag = 0)
{
    SNotification note;
    note.code = code;
    note.flag = flag;
    NotifyPost(link, std::move(note));
}

} // namespace

void NotifyPost(IStationIo& link, SNotification note)
{
    link.Post(std::move(note));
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

void NotifyLog(IStationIo& link, const std::string& text)
{
    SNotification note;
    note.code = WM_CFG_APPENDLOG;
    note.text = PageText(text, kCfgTextMax);
    NotifyPost(link, std::move(note));
}

void NotifyImportLog(IStationIo& link, const std::string& text, int flag, int step)
{
    SNotification note;
    note.code = WM_IMP_APPENDLOG;
    note.flag = flag;
    note.step = step;
    note.text = PageText(text, kImpTextMax);
    NotifyPost(link, std::move(note));
}

void NotifyImportPair(IStationIo& link, const std::string& text, SImportPairOutcome pair)
{
    SNotification note;
    note.code = WM_IMP_APPENDLOG;
    note.text = PageText(text, kImpTextMax);
    pair.reply = PageText(pair.reply, kImportReplyMax);
    note.pair = std::move(pair);
    NotifyPost(link, std::move(note));
}

void NotifyGetResult(IStationIo& link, int flag)
{
    PostCode(link, WM_CFG_GETRESULT, flag);
}
void NotifySetResult(IStationIo& link, int flag)
{
    PostCode(link, WM_CFG_SETRESULT, flag);
}
void NotifyShowSettings(IStationIo& link)
{
    PostCode(link, WM_CFG_SHOWSETTINGS);
}
void NotifyConnected(IStationIo& link)
{
    PostCode(link, WM_CFG_CONNECTED);
}
void NotifyReloadTally(IStationIo& link)
{
    PostCode(link, WM_CFG_RELOADTALLY);
}
void NotifyBanner(IStationIo& link, int family, int version)
{
    SNotification note;
    note.code = WM_LINK_BANNER;
    note.flag = family;
    note.step = version;
    NotifyPost(link, std::move(note));
}
void NotifyStepDone(IStationIo& link, int kind, int step, int steps, const char* what)
{
    SNotification note;
    note.code = WM_DLG_STEP_DONE;
    note.flag = kind;
    note.step = step;
    note.steps = steps;
    note.text = what != nullptr ? what : "";
    NotifyPost(link, std::move(note));
}

} // namespace qlx
