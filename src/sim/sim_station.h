// A simulated base station on a pseudo-terminal or an in-process line, so
// that the whole tool can be tried, taught and tested without hardware, on
// any platform.
//
// Start() makes the line (a pseudo-terminal unless inProcess) and returns; DevicePath() is the port
// to open. When a program opens that port the station "powers on": after powerOnDelayMs it prints
// some boot chatter and the banner of its family and version, checks the 20-byte login line and its
// code, answers "Enter system mode", and then answers every get and set command of the read-back
// and the write-down, keeping the values it was set to. Runs on its own thread.
//
// The station holds no descriptor of its own on the port (it would defeat the
// tool's exclusive open): it sees a program open and close the port through
// the master side. Closing the port powers the station off; the next open
// powers it on again with a new banner. Commands before a login get no answer;
// a login line with a wrong code gets "Login incorrect".
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qlx::sim
{

// True where pseudo-terminals exist (POSIX).
bool SimPtyAvailable();

// The station's stored parameters, in its own encoding: one per setting of
// the settings table (SimValueSlot finds a setting's).
struct SimValues {
    int channel = 12;
    int password = 123456;
    int sceneLevel = 1;
    int bgSuppressOn = 1;
    int bgSuppressLevel = 3;
    int switcherBrand = 0;
    int switcherModel = 1;
    int tallyType = 1;
    int gpioType = 0;
    int returnVolume = 50;
    int echoCancel = 1;
    int powerLevel = 2;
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
    // >=0: answer this many commands, then close the line (the master) when
    // the next one arrives, unanswered; the port is gone for good.
    int hangUpAfterCommands = -1;
    // >=0: restart once, shortly after answering this many commands: a new
    // banner follows and the station wants a new login.
    int restartAfterCommands = -1;
    bool ignoreSets = false;       // acknowledge set commands but keep the old values
    std::set<int> ignoreSetParams; // acknowledge these sets but keep the old value
    // Answers that replace the station's own: key is the command line without
    // its line feed ("get 4", "set 12 3"), value the exact bytes sent back. A
    // set with a custom answer still stores its value.
    std::map<std::string, std::string> customReplies;
    // >=0: sit behind a USB-serial adapter: every answer reaches the port in
    // the adapter's frames (sim_frames.h), cut and timed by this seed, so
    // that a run can be repeated.
    int usbAdapterSeed = -1;
    // Sit on an in-process line (CInProcessLine) in place of a
    // pseudo-terminal: the port is then opened by its name in this process
    // only. Where there are no pseudo-terminals it is the only line.
    bool inProcess = !SimPtyAvailable();
    // >=0: sit on this pseudo-terminal master, which someone else made and
    // keeps (a device test bed whose emulated adapters are pseudo-terminals),
    // in place of a pseudo-terminal of the station's own; programs open its
    // far side as `ptyPortName`. The station works on a duplicate of the
    // descriptor: the port hangs up once the owner has closed its own too.
    int ptyMaster = -1;
    std::string ptyPortName;
};

// One line the station received, with the time it ended.
struct SimLine {
    std::chrono::steady_clock::time_point at;
    std::string text; // bytes as received, line feed included
    // From the line feed to the last byte of the station's answer on the line
    // (its reply delay, a split's pause, an adapter's frames); 0 while the
    // line has no answer. The benchmarks' floor counts it beside the paced
    // bytes.
    double answerMs = 0;
};

class SimStation
{
public:
    explicit SimStation(SimOptions options = {});
    ~SimStation(); // stops the station
    SimStation(const SimStation&) = delete;
    SimStation& operator=(const SimStation&) = delete;

    // Creates the line and starts the station's thread. Returns
    // false with a reason in *error when that fails (or when already started).
    bool Start(std::string* error = nullptr);
    // Ends the station's thread at once and removes the line (a program
    // holding the port sees a hang-up). Safe to call twice.
    void Stop();

    // Port to open, such as /dev/pts/3 or inproc:1.
    std::string DevicePath() const;

    // True once the station has accepted a login since its last power-on.
    bool LoggedIn() const;

    // Every line received since Start, in order. The accessors may be called
    // from any thread while the station runs.
    std::vector<SimLine> ReceivedLines() const;
    // Every raw byte received since Start.
    std::string ReceivedBytes() const;
    // Forgets the lines and bytes received so far (long runs, whose memory
    // must show the tool's use alone, not the station's transcript).
    void ForgetReceived();
    SimValues Values() const;
    // The time the station took to start up since Start, summed over its
    // power-ons and restarts: from the port's open (or the restart) to its
    // banner.
    double StartUpMs() const;

    // Writes raw bytes to the line now, from the calling thread (tests:
    // bursts, noise, split replies). Gives up after 200 ms on a full line.
    void SendRaw(const std::string& bytes);
    // Powers the station off and on again while the port is held: a new banner
    // follows after powerOnDelayMs. Does nothing while nobody holds the port.
    void Restart();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The login code the station expects for its four version characters.
int SimLoginCode(const std::string& version);

} // namespace qlx::sim
