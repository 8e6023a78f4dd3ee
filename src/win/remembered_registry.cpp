/*
 * Reads and writes single string values under one per-user registry key; a failed read gives an
 * empty string.
 */
#include "win/remembered_registry.h"

#include "platform/win_text.h"

#include <windows.h>

namespace qlx::win
{

namespace
{

constexpr wchar_t kRememberedKey[] = L"Software\\qlxbs\\QlxBsUserCfg";

} // namespace

std::string CRegistryValues::Get(const std::string& key) const
{
    wchar_t value[1024] = {};
    // One character is held back, leaving 2046 of the 2048 bytes; a longer value reads as empty.
    DWORD bytes = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, kRememberedKey, WideFromUtf8(key).c_str(), RRF_RT_REG_SZ,
                     nullptr, value, &bytes) != ERROR_SUCCESS)
        return {};
    return Utf8FromWide(value);
}

void CRegistryValues::Set(const std::string& key, const std::string& value)
{
    const std::wstring wide = WideFromUtf8(value);
    // The size is in bytes with the terminator: "COM3" gives (4 + 1) * 2 = 10.
    RegSetKeyValueW(HKEY_CURRENT_USER, kRememberedKey, WideFromUtf8(key).c_str(), REG_SZ,
                    wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

} // namespace qlx::win
