// Start-up detection, login and capability gates.
//
// The operator opens the port and then powers the station on. Every chunk the
// receive thread reads passes OnRxBanner first: it recognises the station's
// banner, records family and firmware version, answers at once with the login
// line and reports to both pages; when the station confirms with "Enter
// system mode" it tells the settings page to start the read-back.
#pragma once

#include "protocol/settings_table.h"

#include <atomic>
#include <cstdint>

namespace qlx
{

// The link state: one instance. Written only by OnRxBanner on the receive
// thread, in the order family, bannerSeen, version; read anywhere. Nothing
// resets it during a run: the values of the last banner stay.
struct SLinkState {
    std::atomic<int32_t> family{0};     // family of the station whose banner was seen last
    std::atomic<int32_t> version{0};    // decimal value of its four version characters
    std::atomic<int32_t> bannerSeen{0}; // 1 once any banner was seen
};
extern SLinkState g_linkState;

// How many banners OnRxBanner has seen in this run. A dialogue compares it
// before and after each reply: a station that restarts in the middle of a
// dialogue has dropped it, and whatever it says next answers nobody's line.
uint32_t BannerCount();

// Resets the link state to zero (tests and the command-line front end only).
void LinkStateReset();

// Hooks OnRxBanner and the loss report onto the serial channel. Every front
// end calls this once at start, after installing its notification sink.
void ProtocolAttach();

// Per-chunk hook of the receive thread. May cut the chunk in place after a
// banner; sends the login line from the receive thread. Returns 0.
int OnRxBanner(char* chunk);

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

// Capability gates, read from the link state at the moment of the call (the
// rules: kGateRules; a page asks GateOpen of the station it shows).
bool GateOpenNow(EGate gate);
int HasReturnVolume();  // returnVolume
int HasEchoCancel();    // echoCancel
int HasSwitcherModel(); // switcherBrand and switcherModel

} // namespace qlx
