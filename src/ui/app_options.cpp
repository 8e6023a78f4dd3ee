/*
 * Turns the command line into AppOptions and finds the demo script. The exit code steers the
 * caller: -1 means carry on, 0 follows the help text and 2 a bad value. It has to be looked at
 * before the options, which may be only partly filled when parsing stops early.
 */
#include "ui/app_options.h"

#include "diag/data_folder.h"

#include <QCommandLineParser>

#include <cstdio>

namespace qlx::ui
{

AppOptions ParseAppOptions(const QStringList& arguments, int* exitCode)
{
    *exitCode = -1;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Intercom base station user settings"));
    parser.addHelpOption();
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("List a simulated base station first in the port list."));
    const QCommandLineOption family(QStringLiteral("demo-family"),
                                    QStringLiteral("Family of the simulated station: 0 TQLX-BS, "
                                                   "1 MRV-BS, 2 QLX-BS (default 2)."),
                                    QStringLiteral("family"), QStringLiteral("2"));
    const QCommandLineOption version(QStringLiteral("demo-version"),
                                     QStringLiteral("Four version characters of the simulated "
                                                    "station (default 2334)."),
                                     QStringLiteral("version"), QStringLiteral("2334"));
    parser.addOption(demo);
    parser.addOption(family);
    parser.addOption(version);

    // Qt's own options (-platform, -style ...) are left to the application
    // object; only a malformed option of this program stops it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    AppOptions options;
    QString program = arguments.value(0, QStringLiteral("QlxBsUserCfg"));
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
    program = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    // Qt writes this placeholder into the help text while no application object exists, so the
    // usage line gets its program name here.
    const QString help = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
    // parse() also fails on unknown options, which must pass; with no unknown name the failure is
    // a malformed option, such as --demo-family without its value.
    if (!parser.parse(arguments) && parser.unknownOptionNames().isEmpty()) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parser.errorText()), qPrintable(help));
        *exitCode = 2;
        return options;
    }
    // Asked before the demo values are checked, so --help with --demo-family 9 still prints the
    // help and ends with 0.
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(help));
        *exitCode = 0;
        return options;
    }
    options.demo = parser.isSet(demo);
    bool ok = false;
    options.demoFamily = parser.value(family).toInt(&ok);
    const QString versionText = parser.value(version);
    // `ok` is needed beside the range: toInt gives 0 for text such as "x", which would pass as
    // family 0. The defaults 2 and 2334 go through the same check when the options are absent.
    if (!ok || options.demoFamily < 0 || options.demoFamily > 2 || versionText.size() != 4) {
        std::fprintf(stderr, "--demo-family takes 0, 1 or 2; --demo-version four characters.\n");
        *exitCode = 2;
        return options;
    }
    options.demoVersion = versionText.toStdString();
    return options;
}

QString DemoScriptPath()
{
    return QString::fromStdString(FindDataFile("examples/demo-script.txt"));
}

} // namespace qlx::ui
