#include "ui/int_text.h"

#include <climits>

namespace qlx::ui
{

bool ParseLeadingInt(const QString& text, int* value)
{
    const QString head = text.left(kIntFieldReadMax);
    int pos = 0;
    while (pos < head.size() && (head[pos] == ' ' || head[pos] == '\t' || head[pos] == '\n' ||
                                 head[pos] == '\r' || head[pos] == '\v' || head[pos] == '\f'))
        ++pos;
    bool negative = false;
    if (pos < head.size() && (head[pos] == '+' || head[pos] == '-')) {
        negative = head[pos] == '-';
        ++pos;
    }
    long long magnitude = 0;
    int digits = 0;
    for (; pos < head.size() && head[pos] >= '0' && head[pos] <= '9'; ++pos, ++digits) {
        if (magnitude <= LLONG_MAX / 100)
            magnitude = magnitude * 10 + (head[pos].unicode() - '0');
    }
    if (digits == 0)
        return false;
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX)
        signedValue = INT_MAX;
    if (signedValue < INT_MIN)
        signedValue = INT_MIN;
    *value = static_cast<int>(signedValue);
    return true;
}

} // namespace qlx::ui
