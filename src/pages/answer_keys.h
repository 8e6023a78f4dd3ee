// The access keys of a question's buttons, by place, as the system's own
// boxes have them (是(Y), 否(N), 取消(C)): the first goes on, the second holds
// back, a third is the way out. Alt with the letter answers the box from the
// keyboard, whatever the button says it does; both windows' boxes use them.
#pragma once

#include <string>

namespace qlx::pages
{

// `words` with access key `key` in brackets, the way Chinese programs write
// it: "读取" + 'R' -> "读取(&R)", and before a closing ellipsis ("…", or "..."
// in a menu) or a label's
// colon "保存配置…" + 'P' -> "保存配置(&P)…", "端口：" + 'D' -> "端口(&D)：", and
// before a closing remark in brackets "端口（勾选…）" + 'L' -> "端口(&L)（勾选…）".
// Alt with the letter then presses the control, or goes to the field the
// label names. Key 0 leaves the words as they are.
std::string WithAccessKey(const std::string& words, char key);

// `words` with the key of the button at `index` (0, 1, 2) in brackets before
// a closing ellipsis, if any: "停止并关闭(&Y)", "导出结果(&Y)…". Another index
// leaves the words as they are.
std::string WithAnswerKey(const std::string& words, int index);

} // namespace qlx::pages
