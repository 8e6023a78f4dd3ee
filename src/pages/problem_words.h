// The window's Chinese words for what is wrong with a profile, a plan file or
// a skip list (the shared layer's problem codes), as the settings page and
// the production page show them in a message box. The command line has its
// own English words for the same codes.
#pragma once

#include "station_profile/problem.h"

#include <set>
#include <string>
#include <string_view>

namespace qlx::pages
{

// "设置“channel”（频道）的值 95 超出范围（可用 2 至 90）".
std::string ProfileProblemWords(const profile::SProblem& problem);

// "第 3 行：频道“91”不是 2 至 90 之间的整数", "文件中没有任何一行计划".
std::string PlanProblemWords(const profile::SProblem& problem);
// One row's problem without its line: "频道“91”不是 2 至 90 之间的整数".
std::string PlanRowProblemWords(const profile::SProblem& problem);

// "跳过的频道“x”不是频道号或范围（例：5,7,20-25）".
std::string SkipListProblemWords(const profile::SProblem& problem);

// The production page's skip field: left empty it skips nothing. Returns ""
// with `out` filled, or the words for what is wrong.
std::string ReadSkipField(std::string_view text, std::set<int>* out);

// A text as the operator wrote it, safe to show: control bytes dropped, cut
// at a character boundary when long (marked "…").
std::string ShownWords(std::string_view text, size_t maxBytes = 40);

} // namespace qlx::pages
