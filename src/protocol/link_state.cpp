// The login line and code, and the capability gates. What a banner means is
// the connection's decision (connection.cpp).
#include "protocol/link_state.h"

#include <cstdio>

#include "protocol/station_io.h"
#include "protocol/station_link.h"

namespace qlx
{

namespace
{

constexpr char kEsc = 27;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int ParseHexBytes(const char* text, unsigned char out[4])
{
    for (int k = 0; k < 4; ++k) {
        // The second character is looked at only when the first is a digit,
        // so a short text is never read past its end.
        int high = HexValue(text[2 * k]);
        if (high < 0)
            return -1;
        int low = HexValue(text[2 * k + 1]);
        if (low < 0)
            return -1;
        out[k] = static_cast<unsigned char>(high * 16 + low);
    }
    return 0;
}

int LoginCode(const char* versionText)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    ParseHexBytes(versionText, bytes);
    return bytes[0] * 256 + bytes[1];
}

void BuildLoginLine(const char* versionText, char out[21])
{
    std::snprintf(out, 21, "   %c%c%c admin %06d\n", kEsc, kEsc, kEsc, LoginCode(versionText));
}

int OnRxBanner(CStationLink& link, char* chunk)
{
    link.HandleChunk(chunk);
    return 0;
}

bool GateOpenNow(const IStationIo& io, EGate gate)
{
    const SLinkState state = io.State();
    return GateOpen(gate, state.family, state.version);
}

int HasReturnVolume(const IStationIo& io)
{
    return GateOpenNow(io, EGate::kReturnVolume) ? 1 : 0;
}

int HasEchoCancel(const IStationIo& io)
{
    return GateOpenNow(io, EGate::kEchoCancel) ? 1 : 0;
}

int HasSwitcherModel(const IStationIo& io)
{
    return GateOpenNow(io, EGate::kSwitcherModel) ? 1 : 0;
}

} // namespace qlx
