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
class IStationIo;

// The link state of one station link, as a snapshot (CStationLink::State()).
// Written by the link's connection (connection.h) under the link's lock, one
// event at a time, so a snapshot never mixes two banners. Family and version
// are never reset while the link lives: the values of the last banner stay,
// also across a close and an open of the port.
struct SLinkState {
    int32_t family = 0;     // family of the station whose banner was seen last
    int32_t version = 0;    // decimal value of its four version characters
    int32_t bannerSeen = 0; // 1 once any banner was seen
    // Banners seen on the link: a connection that ended with a new one means
    // the station restarted (or another one was swapped in).
    uint32_t banners = 0;
    // The current connection's number: each open, close, loss and banner
    // begins a new one (0 before the first). What was read in one connection
    // is written only in that connection.
    uint32_t connection = 0;
};

// Per-chunk hook of the link's receive thread (the link installs it): hands
// the chunk to the link's connection and carries out what it asks (empty the
// receive text, tell the pages, send the login line from the receive
// thread). May cut the chunk in place. Returns 0.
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

// Capability gates of the station on `io`, read from its link state at the
// moment of the call (the rules: kGateRules; a page asks GateOpen of the
// station it shows). Any thread.
bool GateOpenNow(const IStationIo& io, EGate gate);
int HasReturnVolume(const IStationIo& io);  // returnVolume
int HasEchoCancel(const IStationIo& io);    // echoCancel
int HasSwitcherModel(const IStationIo& io); // switcherBrand and switcherModel

} // namespace qlx
