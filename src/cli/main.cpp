// qlxbs-cli: the dialogues of the configuration tool without a window, for
// technicians who set up many stations and for test rigs.
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "diag/log.h"
#include "link/serial.h"
#include "platform/platform.h"
#include "qlxbs_version.h"

#include <CLI/CLI.hpp>

namespace
{

using namespace qlx::cli;

// The name of the log file, shared with the window program.
constexpr const char* kLogName = "QlxBsUserCfg";

// CLI11 keeps references to the fields of `connect` and fills them only when the command line is
// parsed, so the struct has to stay in place until then. read, write and import each pass a struct
// of their own.
void AddConnectOptions(CLI::App* command, SConnectOptions* connect)
{
    // The pointer is kept so that --simulate can name this option in excludes(); CLI11 then
    // refuses a command line that gives both.
    CLI::Option* port = command->add_option("--port,-p", connect->port,
                                            "serial port: a name (ttyUSB0) or a device path");
    port->type_name("PORT");
    command
        ->add_option("--simulate", connect->simulate,
                     "use a simulated station instead of a port, such as QLX-BS:2334 "
                     "(family 0/1/2 or TQLX-BS/MRV-BS/QLX-BS, four version digits)")
        ->type_name("FAMILY:VERSION")
        ->excludes(port);
    // capture_default_str() copies the value waitSeconds holds at this moment into the help text,
    // so a default set later would not show there.
    command
        ->add_option("--wait,-w", connect->waitSeconds,
                     "seconds to wait for the station to power on and log in")
        ->type_name("SECONDS")
        ->capture_default_str();
}

// The checks every connecting command shares; "" when fine.
std::string CheckConnectOptions(const SConnectOptions& connect)
{
    // CLI11 has already refused both options together; that neither was given is found only here.
    if (connect.port.empty() && connect.simulate.empty())
        return "give --port PORT (or --simulate FAMILY:VERSION)";
    // The first test is negated so that it also catches NaN: every comparison with NaN is false,
    // and a plain `waitSeconds <= 0.0` would let it through.
    if (!(connect.waitSeconds > 0.0) || connect.waitSeconds > kMaxWaitSeconds)
        return "--wait must be more than 0 and at most " +
               std::to_string(static_cast<int>(kMaxWaitSeconds)) + " seconds";
    // Only the message matters here. The parsed target is dropped, and connect.simulate stays the
    // text the user gave.
    if (!connect.simulate.empty()) {
        SSimulateTarget target;
        return ParseSimulateTarget(connect.simulate, &target);
    }
    return {};
}

} // namespace

// Works in a fixed order: declare the options, parse, check what was given, set timings and log,
// then run the one command chosen. The option structs are locals that CLI11 fills by reference, so
// they are declared ahead of the parse and stay alive until the command has returned.
int main(int argc, char** argv)
{
    qlx::UseUtf8Console();
    ConsoleInit();
    CLI::App app{"Reads and writes the settings of QLX-BS, MRV-BS and TQLX-BS intercom base "
                 "stations over a serial port, and replays configuration scripts.",
                 "qlxbs-cli"};
    app.set_version_flag("--version", QLXBS_VERSION);
    // Exactly one subcommand must be given, so after a successful parse one of the parsed() tests
    // below holds.
    app.require_subcommand(1);
    // Lets an option of the program stand after the subcommand, as in `read --log-dir DIR`.
    // Subcommands inherit this setting when they are created, so it has to come before the first
    // add_subcommand().
    app.fallthrough();
    app.footer("Exit status: 0 done; 1 a dialogue failed, a setting could not be read, verify "
               "found a difference or a script pair failed; 2 usage error; 3 the port could not "
               "be opened; 4 no login within the wait.");

    std::string logDir;
    bool fastLink = false;
    app.add_option("--log-dir", logDir, "folder for the log file (default: as the window program)")
        ->type_name("DIR");
    // An empty group name keeps the flag out of the help while it still parses.
    app.add_flag("--fast-link", fastLink, "testing aid: shortened link timings")->group("");

    bool portsJson = false;
    CLI::App* ports = app.add_subcommand("ports", "list the serial ports that can be opened now");
    ports->add_flag("--json", portsJson, "print a JSON array");

    SReadOptions readOptions;
    CLI::App* read = app.add_subcommand("read", "log in to a station and print its settings");
    AddConnectOptions(read, &readOptions.connect);
    read->add_flag("--json", readOptions.json, "print one JSON object (a profile for write)");

    SWriteOptions writeOptions;
    CLI::App* write = app.add_subcommand(
        "write", "log in, read the station, change the given settings and write them down");
    AddConnectOptions(write, &writeOptions.connect);
    write
        ->add_option("--profile", writeOptions.profilePath, "settings as `read --json` prints them")
        ->type_name("FILE");
    write->add_flag("--verify", writeOptions.verify,
                    "read the settings back afterwards and report every difference");
    write->add_flag("--json", writeOptions.json, "print the settings written as JSON");
    write->add_flag("--events", writeOptions.events,
                    "production run: JSON lines on stdout, one per event (see docs/cli.md)");
    write->add_flag("--repeat", writeOptions.repeat,
                    "production run: after each station wait for the next one on the same "
                    "port, until stopped (SIGINT, SIGTERM)");
    // Kept for the excludes() of --plan below: channels come either from counting upwards or from
    // the rows of a plan, not from both.
    CLI::Option* channelFrom =
        write
            ->add_option("--channel-from", writeOptions.channelFrom,
                         "the first station's channel (2..90); each next station gets the "
                         "next channel up")
            ->type_name("N");
    write
        ->add_option("--channel-skip", writeOptions.channelSkip,
                     "channels --channel-from leaves out, such as 5,7,20-25")
        ->type_name("LIST");
    write
        ->add_option("--plan", writeOptions.planPath,
                     "rows CHANNEL[,PASSWORD], one per station in order; - reads one row from "
                     "stdin for each station")
        ->type_name("FILE.csv")
        ->excludes(channelFrom);
    write->add_flag("--allow-shared-channels", writeOptions.allowSharedChannels,
                    "write a plan file that gives one channel to more than one station (two "
                    "rows of one channel, or rows without a channel when the profile sets one)");
    write
        ->add_option("settings", writeOptions.assignments,
                     "NAME=VALUE, NAME a member such as channel, returnVolume, powerLevel")
        ->type_name("NAME=VALUE");

    SImportOptions importOptions;
    CLI::App* import = app.add_subcommand("import", "log in and replay a configuration script");
    AddConnectOptions(import, &importOptions.connect);
    import->add_option("script", importOptions.scriptPath, "the script: write and read lines")
        ->required()
        ->type_name("SCRIPT");

    // CLI11 throws for --help and --version as well as for real errors, so both ways out pass
    // through the handler.
    try {
        // File names and values arrive as UTF-8 on every platform. CLI11
        // takes the arguments after the program's name, last first.
        std::vector<std::string> args = qlx::Utf8Arguments(argc, argv);
        // Reversing and stopping one short of rend() drops the program's name: {qlxbs-cli, read,
        // -p, ttyUSB0} becomes {ttyUSB0, -p, read}. With an empty list nothing is subtracted, as
        // rend() - 1 would then lie outside it.
        app.parse(std::vector<std::string>(args.rbegin(), args.rend() - (args.empty() ? 0 : 1)));
    } catch (const CLI::ParseError& error) {
        // exit() prints the help, the version or the error, and returns 0 only for the requests
        // that are no error.
        int code = app.exit(error);
        // CLI11 has many error codes of its own; they are folded into the single usage status that
        // the footer promises.
        return code == 0 ? kExitOk : kExitUsage;
    }

    // Everything given is checked before a port is opened or a line sent.
    SWritePlan writePlan;
    std::string problem;
    // `ports` has no branch because it takes no connection, so its problem stays empty.
    if (read->parsed())
        problem = CheckConnectOptions(readOptions.connect);
    else if (write->parsed()) {
        problem = CheckConnectOptions(writeOptions.connect);
        // The plan is prepared only once the connection options are fine, so the user sees one
        // problem at a time. PrepareWrite fills writePlan, which RunWrite gets below.
        if (problem.empty())
            problem = PrepareWrite(writeOptions, &writePlan);
    } else if (import->parsed())
        problem = CheckConnectOptions(importOptions.connect);
    // This return comes before LogInit, so a usage error goes to the console and not to the log.
    if (!problem.empty()) {
        ConsoleMessage("qlxbs-cli: " + problem);
        return kExitUsage;
    }

    // The timings are set in all three structs, since only the one of the chosen command is used.
    // The loop goes over pointers so that the originals change and not copies.
    if (fastLink)
        for (SConnectOptions* connect :
             {&readOptions.connect, &writeOptions.connect, &importOptions.connect})
            connect->timings = qlx::ShortenedLinkTimings();
    // The folder has to be set before LogInit opens the file. Without --log-dir the default stays.
    if (!logDir.empty())
        qlx::LogSetFolder(logDir);
    // A log that cannot be opened is no reason to stop: the command still runs, and its exit
    // status is not affected.
    if (qlx::LogInit(kLogName) == 0)
        ConsoleMessage("Warning: the log file could not be opened in " + qlx::LogFolder() +
                       "; going on without it.");

    // The branches cover each of the four subcommands, so this starting value is replaced by the
    // command's own status.
    int result = kExitUsage;
    if (ports->parsed())
        result = RunPorts(portsJson);
    else if (read->parsed())
        result = RunRead(readOptions);
    else if (write->parsed())
        result = RunWrite(writeOptions, writePlan);
    else if (import->parsed())
        result = RunImport(importOptions);
    // Closed only after the command has returned, because a command may log up to its end, as a
    // production run does with its closing count.
    qlx::LogClose();
    return result;
}
