// Start-up detection, login and capability gates.
//
// The operator opens the port and then powers the station on. Every chunk the
// receive thread of a station link reads passes OnRxBanner first: it
// recognises the station's banner, records family and firmware version in
// the link's state, answers at once with the login line and reports to both
// pages; when the station confirms with "Enter system mode" it tells the
// settings page to start the read-back.
#pragma once

#include "protocol/settings_table.h"

#include <cstdint>

namespace qlx
{

class CStationLink;

// The link state of one station link, as a snapshot (CStationLink::State()).
// Written only by OnRxBanner on the link's receive thread, one banner at a
// time, so a snapshot never mixes two banners. Nothing resets it while the
// link lives: the values of the last banner stay, also across a close and an
// open of the port.
struct SLinkState {
    int32_t family = 0;     // family of the station whose banner was seen last
    int32_t version = 0;    // decimal value of its four version characters
    int32_t bannerSeen = 0; // 1 once any banner was seen
    // Banners seen on the link. A dialogue compares it before and after each
    // reply: a station that restarts in the middle of a dialogue has dropped
    // it, and whatever it says next answers nobody's line.
    uint32_t banners = 0;
};

// Per-chunk hook of the link's receive thread (the link installs it). May cut
// the chunk in place after a banner; sends the login line from the receive
// thread. Returns 0.
int OnRxBanner(CStationLink& link, char* chunk);

// Reads up to four pairs of hexadecimal digits from `text` into `out`.
// Returns 0 when four bytes were stored, -1 when it stopped earlier at a
// character that is not a hexadecimal digit (bytes stored so far stay).
int ParseHexBytes(const char* text, unsigned char out[4]);

// The login code for the four version characters: the first pair of
// hexadecimal digits times 256 plus the second pair (a pair that is not two
// hexadecimal digits, and any after it, counts 0). 0 to 65535.
int LoginCode(const char* versionText);

// The 20-byte login line for the four version characters: three blanks, three
// ESC, " admin ", the six-digit code, a line feed.
void BuildLoginLine(const char* versionText, char out[21]);

// Capability gates of the station on `link`, read from its link state at the
// moment of the call (the rules: kGateRules; a page asks GateOpen of the
// station it shows). Any thread.
bool GateOpenNow(const CStationLink& link, EGate gate);
int HasReturnVolume(const CStationLink& link);  // returnVolume
int HasEchoCancel(const CStationLink& link);    // echoCancel
int HasSwitcherModel(const CStationLink& link); // switcherBrand and switcherModel

} // namespace qlx
