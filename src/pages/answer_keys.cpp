#include "pages/answer_keys.h"

namespace qlx::pages
{

std::string WithAnswerKey(const std::string& words, int index)
{
    static const char kKeys[] = {'Y', 'N', 'C'};
    if (index < 0 || index >= static_cast<int>(sizeof kKeys))
        return words;
    const std::string bracket = std::string("(&") + kKeys[index] + ")";
    const std::string ellipsis = "…";
    if (words.size() >= ellipsis.size() &&
        words.compare(words.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
        return words.substr(0, words.size() - ellipsis.size()) + bracket + ellipsis;
    return words + bracket;
}

} // namespace qlx::pages
