#include "app/StartupOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace vantrel::app {

void handleStartupOptions(int argc, char* argv[])
{
    if (argc <= 1)
        return;
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("layout-vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "StartupOptions",
        "Layout Vantrel: ウィンドウの配置を保存して、ワンクリックで元に戻すトレイアプリです。\n"
        "すでに起動しているときは、そのパネルを開きます。コマンドラインからは vantrelctl を使います。"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
}

} // namespace vantrel::app
