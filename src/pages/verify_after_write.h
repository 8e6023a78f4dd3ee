// Verify after write on the settings page: whether the operator wants it
// (the 写入后校验 box), how far a check has come (written, then read back),
// what was written, and the outcome in the page's words once the station
// has been read back. Without any toolkit; the settings page model holds one
// and tells it what happened.
#pragma once

#include "protocol/settings.h"

#include <string>
#include <vector>

namespace qlx::pages
{

struct SVerifyOutcome {
    bool passed = false;
    // Member names of the settings that differ (the page marks them).
    std::vector<std::string> differing;
    // For the log pane, each with its line end: the outcome and, for a
    // difference, what was written and what the station holds.
    std::vector<std::string> paneLines;
    // For the status line: "配置成功，校验通过", or the failure naming the
    // first few settings.
    std::string status;
};

class CVerifyAfterWrite
{
public:
    void SetWanted(bool on) { m_wanted = on; }
    bool Wanted() const { return m_wanted; }

    // A write-down of `record` starts.
    void Written(const SBsSettings& record)
    {
        m_written = record;
        m_stage = m_wanted ? EStage::kAwaitWrite : EStage::kNone;
    }
    // The write-down's result: true when the station is to be read back now
    // for the check.
    bool WriteEnded(bool ok)
    {
        const bool readBack = ok && m_stage == EStage::kAwaitWrite;
        m_stage = readBack ? EStage::kAwaitRead : EStage::kNone;
        return readBack;
    }
    // The read-back that follows is the check's.
    bool AwaitingRead() const { return m_stage == EStage::kAwaitRead; }
    // The station was read back as `read` (of `family` and `version`): the
    // check ends with its outcome; the day's log keeps it.
    SVerifyOutcome Finish(const SBsSettings& read, int family, int version);
    // A check under way goes (the port, the station or the read is gone).
    void Drop() { m_stage = EStage::kNone; }

private:
    enum class EStage { kNone, kAwaitWrite, kAwaitRead };
    bool m_wanted = false;
    EStage m_stage = EStage::kNone;
    SBsSettings m_written;
};

} // namespace qlx::pages
