/*
 * Handles --help and --version before any display connection exists. When there are arguments, it
 * builds a short-lived QCoreApplication, parses them and lets Qt print help or the version and end
 * the process. Otherwise it returns, and the core application is destroyed before the GUI one is
 * made.
 */
#include "app/StartupOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace vantrel::app {

void handleStartupOptions(int argc, char* argv[])
{
    // With only the program name there is nothing to answer, so no core application is created at
    // all.
    if (argc <= 1)
        return;
    // QCoreApplication::arguments() and the name and version that showVersion prints need an
    // application object, which lives only until this function returns.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("layout-vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

    QCommandLineParser parser;
    // In English like the rest of what Qt prints here ("Usage:", "Options:"), whatever the locale.
    parser.setApplicationDescription(QStringLiteral(
        "Layout Vantrel: a tray application that saves your window layout and restores it in one click.\n"
        "When it is already running, its panel opens. From the command line, use vantrelctl."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // parse rather than process, so options this parser does not know, such as -platform, cause no
    // error exit and stay for Qt.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
}

} // namespace vantrel::app
