// A simulated base station on a pseudo-terminal, so that the whole tool can be
// tried, taught and tested without hardware.
//
// Start() makes a pseudo-terminal and returns; DevicePath() is the port to
// open. When a program opens that port the station "powers on": after
// powerOnDelayMs it prints some boot chatter and the banner of its family and
// version, checks the 20-byte login line and its code, answers "Enter system
// mode", and then answers every get and set command of the read-back and the
// write-down, keeping the values it was set to. Runs on its own thread.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qlx::sim
{

// The station's stored parameters, in its own encoding.
struct SimValues {
    int channel = 12;        // 4
    int password = 123456;   // 1
    int sceneLevel = 1;      // 12
    int bgSuppressOn = 1;    // 27
    int bgSuppressLevel = 3; // 23
    int switcherBrand = 0;   // 18
    int switcherModel = 1;   // 19
    int tallyType = 1;       // 14
    int gpioType = 0;        // 15
    int returnVolume = 50;   // 31
    int echoCancel = 1;      // 32
    int powerLevel = 2;      // 110
};

struct SimOptions {
    int family = 2;               // 0 TQLX-BS, 1 MRV-BS, 2 QLX-BS
    std::string version = "2334"; // the four version characters of the banner
    SimValues values;
    int powerOnDelayMs = 300;       // from the port being opened to the boot chatter
    int replyDelayMs = 20;          // from a command's line feed to its answer
    bool echo = false;              // echo every received byte back, as a terminal does
    int splitReplyPauseMs = 0;      // >0: send each answer in two halves with this pause
    std::set<int> silentParams;     // parameters whose get/set get no answer at all
    bool noiseBeforeBanner = false; // boot chatter holds zero bytes and line noise
    int hangUpAfterCommands = -1;   // >=0: close the line after this many commands
    int restartAfterCommands = -1;  // >=0: print a new banner after this many commands
    bool ignoreSets = false;        // acknowledge set commands but keep the old values
    std::set<int> ignoreSetParams;  // acknowledge these sets but keep the old value
    // Answers that replace the station's own: key is the command line without
    // its line feed ("get 4", "set 12 3"), value the exact bytes sent back.
    std::map<std::string, std::string> customReplies;
};

// One line the station received, with the time it ended.
struct SimLine {
    std::chrono::steady_clock::time_point at;
    std::string text; // bytes as received, line feed included
};

class SimStation
{
public:
    explicit SimStation(SimOptions options = {});
    ~SimStation(); // stops the station
    SimStation(const SimStation&) = delete;
    SimStation& operator=(const SimStation&) = delete;

    // Creates the pseudo-terminal and starts the station's thread. Returns
    // false with a reason in *error when that fails.
    bool Start(std::string* error = nullptr);
    void Stop();

    // Port to open, such as /dev/pts/3.
    std::string DevicePath() const;

    // True once the station has accepted a login since its last power-on.
    bool LoggedIn() const;

    // Every line received since Start, in order.
    std::vector<SimLine> ReceivedLines() const;
    // Every raw byte received since Start.
    std::string ReceivedBytes() const;
    SimValues Values() const;

    // Writes raw bytes to the line now (tests: bursts, noise, split replies).
    void SendRaw(const std::string& bytes);
    // Powers the station off and on again: a new banner follows.
    void Restart();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The login code the station expects for its four version characters.
int SimLoginCode(const std::string& version);

} // namespace qlx::sim
