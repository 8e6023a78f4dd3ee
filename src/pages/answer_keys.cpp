/*
 * Puts access-key marks into captions: WithAnswerKey only picks a letter by index, and
 * WithAccessKey decides where the mark goes.
 */
#include "pages/answer_keys.h"

#include <string_view>

namespace qlx::pages
{

std::string WithAccessKey(const std::string& words, char key)
{
    if (key == 0)
        return words;
    const std::string bracket = std::string("(&") + key + ")";
    for (const std::string_view last : {"…", "...", "："}) {
        // size() counts bytes, so a multi-byte ending is cut off whole; only one ending moves
        // behind the key.
        if (words.ends_with(last))
            return words.substr(0, words.size() - last.size()) + bracket + std::string(last);
    }
    // A remark in brackets follows the name the key belongs to.
    if (const size_t remark = words.rfind("（");
        remark != std::string::npos && remark > 0 && words.ends_with("）"))
        return words.substr(0, remark) + bracket + words.substr(remark);
    return words + bracket;
}

std::string WithAnswerKey(const std::string& words, int index)
{
    static const char kKeys[] = {'Y', 'N', 'C'};
    // sizeof equals the number of keys only while each is one char.
    if (index < 0 || index >= static_cast<int>(sizeof kKeys))
        return words;
    return WithAccessKey(words, kKeys[index]);
}

} // namespace qlx::pages
