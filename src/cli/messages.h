// qlxbs-cli's own words for the shared layer's problems (profiles,
// NAME=VALUE, plans, skip lists) and for a port that could not be opened:
// English for a shell, with the Chinese words of the window where a
// technician may have to match them, and what to type next. Each message
// names what is wrong as the user wrote it, made safe to print.
#pragma once

#include "link/port_failure.h"
#include "station_profile/assignment.h"
#include "station_profile/plan.h"
#include "station_profile/problem.h"
#include "station_profile/production_events.h"

#include <string>
#include <string_view>
#include <vector>

namespace qlx::cli
{

// `text` made safe to print inside a message: bytes that are not UTF-8 and
// control characters (C0, DEL and C1, U+0080 to U+009F) become \xNN for each
// byte, and a text longer than `maxBytes` is cut
// (at a character) and marked with "…". Whatever a user or a file gave us,
// the message itself stays readable UTF-8 of a sensible length.
std::string ShownText(std::string_view text, size_t maxBytes = 80);

// "profile 'p.json': setting 'channel': 95 is out of range (accepted: 2..90)";
// `source` names the profile.
std::string ProfileMessage(const profile::SProblem& problem, const std::string& source);

// "setting 'channel': 'abc' is not an integer" for the NAME=VALUE `text`.
std::string AssignmentMessage(const profile::SProblem& problem, std::string_view text);

// "plan 'p.csv', line 3: channel '91' is not a whole number from 2 to 90".
std::string PlanFileMessage(const profile::SProblem& problem, const std::string& source);

// One row's problem: "row '5,6,7' has more than two fields (CHANNEL,PASSWORD)".
std::string PlanRowMessage(const profile::SProblem& problem);

// A plan file that gives one channel to several stations, refused unless
// the user says go on: "plan 'p.csv' gives one channel to more than one
// station: channel 21 on lines 3, 6 (a row without a channel gets channel
// 21 from profile 'p.json'); …". `emptyField`: the change that sets the
// channel of a row without one (null when none does).
std::string ChannelClashMessage(const std::vector<profile::SChannelClash>& clashes,
                                const std::string& source, const profile::SAssignment* emptyField);

// "--channel-skip: 'x' is not a channel or a range of channels 2 to 90".
std::string SkipListMessage(const profile::SProblem& problem);

// Why a port did not open, for a technician: the window's words, the English
// and what to do: "没有这个端口: no such device (is the adapter plugged in,
// …? `qlxbs-cli ports` lists the ports)". The dialout advice is given only
// where a group decides the permission (Linux). Ends without a full stop.
std::string PortFailureMessage(const SPortFailure& failure);

// Why a station of a production run ended red, for the result line and the
// log: a dialogue's failure in the core's words ("写入失败：第 3/12 步（场景声等级），
// 基站无应答，…"), anything else as the write command says it on stderr
// ("verify: 'channel' was written as 5 but the station reports 12").
std::string ResultMessage(const profile::SEvent& result);

} // namespace qlx::cli
