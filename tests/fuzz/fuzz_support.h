// What the fuzz targets share: a finding is an abort with a plain reason, so
// that libFuzzer keeps the input that broke the rule.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace qlx::fuzz
{

inline void Require(bool holds, const char* rule)
{
    if (!holds) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

} // namespace qlx::fuzz
