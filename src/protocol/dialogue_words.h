// The words for a dialogue's progress and failures, shared by the window and
// the command line so that both say the same. UTF-8, no line end.
#pragma once

#include <string>
#include <string_view>

namespace qlx
{

// The settings page's name for a member of SBsSettings ("channel" -> "频道");
// the name itself when it is not a member (a script command).
std::string SettingWords(std::string_view member);

// "读取", "写入", "导入" for EDialogue.
const char* DialogueWords(int kind);

// "无应答", "应答不符", "未登录基站", "端口已断开", "已按要求停止", "中途重新启动"
// for EStepCause.
const char* CauseWords(int cause);

// Where a dialogue stands: "读取第 3/12 步：场景声等级", "导入第 2/5 行".
std::string StepWords(int kind, int step, int steps, const std::string& what);

// Why it ended early: "读取失败：第 3/12 步（场景声等级），无应答". A stop says
// where it stopped; a stop of the write-down or the import, and every failure
// of the write-down after its first line went, also say that the station may
// be partly written. A failure before any step names no step; a write-down
// that lost its station before its first line says nothing was written.
std::string FailureWords(int kind, int step, int steps, const std::string& what, int cause);

// A read-back or write-down that did every step: "写入成功：共 12 步".
std::string SuccessWords(int kind, int steps);

} // namespace qlx
