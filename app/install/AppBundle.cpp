/*
 * Locates the files that ship beside the executable. From its absolute path it derives an
 * enclosing .app folder and lists candidate paths for Info.json, help pages, the desktop entry and
 * the icon theme, taking the first that exists as a file. readInfoFile loads Info.json into a
 * core::InfoDictionary of booleans, strings, integers and doubles.
 */
#include "app/install/AppBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace vantrel::app {

namespace {

// Candidate order is priority order. The result is absolute, and an empty string means none
// exists, which callers treat as not found.
QString existingFile(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

} // namespace

// A relative path is resolved against the working directory once, here, so later lookups do not
// depend on it.
AppBundle::AppBundle(QString executablePath)
    : executablePath_(QFileInfo(executablePath).absoluteFilePath())
{
}

AppBundle AppBundle::current()
{
    return AppBundle(QCoreApplication::applicationFilePath());
}

QString AppBundle::executableName() const
{
    return QFileInfo(executablePath_).fileName();
}

// /opt/Foo.app/bin/layout-vantrel gives /opt/Foo.app. /usr/bin/layout-vantrel gives nullopt, since
// /usr does not end in .app, and so does any executable outside a bin folder.
std::optional<QString> AppBundle::bundlePath() const
{
    const QDir binDir = QFileInfo(executablePath_).absoluteDir();
    if (binDir.dirName() != QLatin1String("bin"))
        return std::nullopt;
    const QString bundle = QFileInfo(binDir.absolutePath()).absolutePath();
    if (!bundle.endsWith(QLatin1String(".app")))
        return std::nullopt;
    return QDir::cleanPath(bundle);
}

// Looked up in the bundle first, then in the share folder beside bin, then at a path fixed when
// building, if one was set.
QString AppBundle::infoFilePath() const
{
    const QString exeDir = QFileInfo(executablePath_).absolutePath();
    QStringList candidates;
    if (const auto bundle = bundlePath())
        candidates << *bundle + QLatin1String("/Info.json");
    candidates << exeDir + QLatin1String("/../share/vantrel/Info.json");
#ifdef VANTREL_BUILD_INFO_FILE
    candidates << QStringLiteral(VANTREL_BUILD_INFO_FILE);
#endif
    return existingFile(candidates);
}

QString AppBundle::helpPage(const QString& name) const
{
    // Only plain page names: the address comes from outside and must not walk out of the folder.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
    // Rejects empty names, capitals, slashes and dots, so "getting-started" passes while
    // "../secret" and "Help" do not.
    if (!plainName.match(name).hasMatch())
        return {};
    const QString exeDir = QFileInfo(executablePath_).absolutePath();
    // For /usr/bin/layout-vantrel this is /usr/bin/../share/vantrel/help/<name>.html.
    QStringList candidates{exeDir + QLatin1String("/../share/vantrel/help/") + name + QLatin1String(".html")};
#ifdef VANTREL_SOURCE_SHARE_DIR
    candidates << QStringLiteral(VANTREL_SOURCE_SHARE_DIR "/help/") + name + QLatin1String(".html");
#endif
    return existingFile(candidates);
}

QString AppBundle::desktopEntryFile() const
{
    const QString exeDir = QFileInfo(executablePath_).absolutePath();
    QStringList candidates{exeDir + QLatin1String("/../share/applications/layout-vantrel.desktop")};
#ifdef VANTREL_SOURCE_SHARE_DIR
    candidates << QStringLiteral(VANTREL_SOURCE_SHARE_DIR "/applications/layout-vantrel.desktop");
#endif
    return existingFile(candidates);
}

QString AppBundle::iconThemeFolder() const
{
    const QFileInfo folder(QFileInfo(executablePath_).absolutePath() + QLatin1String("/../share/icons/hicolor"));
    // An empty string when there is no such folder. cleanPath folds "bin/.." away, so /usr/bin
    // gives /usr/share/icons/hicolor.
    return folder.isDir() ? QDir::cleanPath(folder.absoluteFilePath()) : QString();
}

core::InfoDictionary readInfoFile(const QString& path)
{
    core::InfoDictionary info;
    QFile file(path);
    // An empty path, an unreadable file or JSON whose top level is not an object all give an empty
    // dictionary.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return info;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return info;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        const std::string key = it.key().toStdString();
        // JSON nulls, arrays and nested objects are skipped.
        if (value.isBool())
            info.emplace(key, value.toBool());
        else if (value.isString())
            info.emplace(key, value.toString().toStdString());
        else if (value.isDouble()) {
            const double number = value.toDouble();
            // JSON numbers arrive as doubles. A whole value such as 3.0 is stored as the integer
            // 3, while 2.5 stays a double.
            if (number == static_cast<double>(static_cast<std::int64_t>(number)))
                info.emplace(key, static_cast<std::int64_t>(number));
            else
                info.emplace(key, number);
        }
    }
    return info;
}

} // namespace vantrel::app
