// Command-line options of the simulated station.
#include "sim/sim_args.h"

#include "protocol/settings_table.h"
#include "sim/sim_replies.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

namespace qlx::sim
{

namespace
{

// Accepts a decimal int only if the whole text is used up: "12" passes, "12x" fails because the
// scan stops at the x. On failure *value keeps what it held.
bool ParseNumber(const std::string& text, int* value)
{
    // Without this test an empty text would pass as 0, since strtol converts nothing and leaves
    // `end` on the terminating zero.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 converts without an error; the explicit bounds keep it
    // from being cut down to an int.
    if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Empty parts are dropped, so "4=12,,1=5," gives two parts and an empty list gives none.
std::vector<std::string> Split(const std::string& list, char sep)
{
    std::vector<std::string> parts;
    std::istringstream in(list);
    std::string part;
    while (std::getline(in, part, sep)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// A value by the member's name or by the station parameter's number.
int* ValueSlot(SimValues& v, const std::string& key)
{
    // The name is tried first, and only a key that is no name is read as a parameter number. The
    // pointer leads into `v` itself, so writing through it changes the caller's record; nullptr
    // means the key matched neither way.
    const SSettingInfo* setting = FindSetting(key);
    int param = 0;
    if (setting == nullptr && ParseNumber(key, &param))
        setting = FindSettingByParam(param);
    return setting != nullptr ? SimValueSlot(v, setting->id) : nullptr;
}

// Pairs take effect from left to right: a repeated key keeps its last value, and the pairs before
// a bad one stay written.
bool ParseValues(const std::string& list, SimValues* values, std::string* error)
{
    for (const std::string& pair : Split(list, ',')) {
        size_t eq = pair.find('=');
        // A pair without "=" gets a null slot, which ends the next test before it computes a value
        // position from npos.
        int* slot = eq == std::string::npos ? nullptr : ValueSlot(*values, pair.substr(0, eq));
        if (slot == nullptr || !ParseNumber(pair.substr(eq + 1), slot)) {
            *error = "--values: cannot read \"" + pair + "\"";
            return false;
        }
    }
    return true;
}

// Adds to the set, so a repeated number counts once and a second --silent extends the first.
bool ParseParams(const std::string& list, std::set<int>* params)
{
    for (const std::string& item : Split(list, ',')) {
        int param = 0;
        if (!ParseNumber(item, &param))
            return false;
        params->insert(param);
    }
    return true;
}

} // namespace

const char* SimFamilyName(int family)
{
    const SFamilyInfo* info = FindFamily(family);
    return info != nullptr ? info->name : "?";
}

const char* SimArgsHelp()
{
    return "  --family F          0|1|2 or TQLX-BS|MRV-BS|QLX-BS (default QLX-BS)\n"
           "  --version XXXX      the four version characters of the banner (default 2334)\n"
           "  --values K=V,...    starting values by name (channel, password, sceneLevel,\n"
           "                      bgSuppressOn, bgSuppressLevel, switcherBrand, switcherModel,\n"
           "                      tallyType, gpioType, returnVolume, echoCancel, powerLevel)\n"
           "                      or by parameter number (4=12,1=123456)\n"
           "  --echo              echo every received byte, as a terminal does\n"
           "  --split-ms N        send each answer in two halves N ms apart\n"
           "  --usb-adapter SEED  answer through a USB-serial adapter: in frames 1 to 16 ms\n"
           "                      apart, cut at any byte as SEED (0 or more) chooses\n"
           "  --silent P,...      give no answer to these parameters (e.g. 31,32)\n"
           "  --noise             line noise with zero bytes before the start-up output\n"
           "  --hang-up-after N   close the line when command N+1 arrives\n"
           "  --restart-after N   restart (new banner, new login) after N commands\n"
           "  --power-on-ms N     from the port being opened to power-on (default 300)\n"
           "  --reply-ms N        from a command to its answer (default 20)\n"
           "  --help              this text\n";
}

// Writes straight into *options: whatever the caller put there stands for each option not given,
// and after Error some fields may already be changed. Arguments are handled in order, so --help
// wins over a mistake after it but not over one before it.
EArgs ParseSimArgs(int argc, char** argv, SimOptions* options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return EArgs::Help;
        if (arg == "--echo") {
            options->echo = true;
            continue;
        }
        if (arg == "--noise") {
            options->noiseBeforeBanner = true;
            continue;
        }
        // Keep this list in step with the chain below: a name added here without its own branch
        // would fall through to the last else and set the reply delay.
        static const char* const kWithValue[] = {
            "--family",        "--version",       "--values",      "--split-ms", "--silent",
            "--hang-up-after", "--restart-after", "--power-on-ms", "--reply-ms", "--usb-adapter",
        };
        bool known = false;
        for (const char* name : kWithValue)
            known = known || arg == name;
        if (!known) {
            *error = "unknown option " + arg;
            return EArgs::Error;
        }
        if (i + 1 >= argc) {
            *error = arg + " needs a value";
            return EArgs::Error;
        }
        // Takes the next argument as it is, even one that looks like an option: "--version --echo"
        // reads "--echo" as the version and fails on its six characters.
        std::string value = argv[++i];
        bool ok = true;
        if (arg == "--family") {
            const std::optional<int> family = ParseFamily(value);
            ok = family.has_value();
            // An unknown family leaves the earlier one in place.
            options->family = family.value_or(options->family);
        } else if (arg == "--version") {
            options->version = value;
            ok = value.size() == 4;
        } else if (arg == "--values")
            ok = ParseValues(value, &options->values, error);
        else if (arg == "--split-ms")
            ok = ParseNumber(value, &options->splitReplyPauseMs) && options->splitReplyPauseMs >= 0;
        else if (arg == "--silent")
            ok = ParseParams(value, &options->silentParams);
        else if (arg == "--hang-up-after")
            ok = ParseNumber(value, &options->hangUpAfterCommands);
        else if (arg == "--restart-after")
            ok = ParseNumber(value, &options->restartAfterCommands);
        else if (arg == "--usb-adapter")
            ok = ParseNumber(value, &options->usbAdapterSeed) && options->usbAdapterSeed >= 0;
        else if (arg == "--power-on-ms")
            ok = ParseNumber(value, &options->powerOnDelayMs) && options->powerOnDelayMs >= 0;
        else // --reply-ms
            ok = ParseNumber(value, &options->replyDelayMs) && options->replyDelayMs >= 0;
        if (!ok) {
            // ParseValues has already named the bad pair, and that text is kept; the other options
            // get the general one. This relies on the caller passing in an empty *error.
            if (error->empty())
                *error = arg + ": cannot use \"" + value + "\"";
            return EArgs::Error;
        }
    }
    return EArgs::Run;
}

} // namespace qlx::sim
