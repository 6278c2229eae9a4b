#pragma once

#include "core/updates/UpdateConfig.h"

#include <QString>

#include <optional>

namespace vantrel::app {

// Where the running application lives and where the files it ships with are. The relocatable
// install is a folder "<name>.app" holding bin/<executable>, share/vantrel/ and Info.json; a
// system install keeps its data under <prefix>/share/vantrel; a build tree reads the sources'
// share/ folder and the generated Info.json.
class AppBundle {
public:
    explicit AppBundle(QString executablePath);
    // The bundle of the running executable.
    static AppBundle current();

    QString executablePath() const { return executablePath_; }
    QString executableName() const;
    // The "<name>.app" folder when the executable lies in its bin/ folder; nothing otherwise.
    std::optional<QString> bundlePath() const;
    // The information file with the update configuration; empty when there is none.
    QString infoFilePath() const;
    // share/vantrel/help/<name>.html (or the source tree's share/help/<name>.html); empty when
    // the name is not a plain page name or the page does not exist.
    QString helpPage(const QString& name) const;
    // The application's desktop entry (share/applications/layout-vantrel.desktop next to bin/,
    // or the source tree's); empty when there is none.
    QString desktopEntryFile() const;
    // share/icons/hicolor next to bin/; empty when the bundle holds no icons.
    QString iconThemeFolder() const;

private:
    QString executablePath_;
};

// The information file as a dictionary; empty when it is missing or not a JSON object.
core::InfoDictionary readInfoFile(const QString& path);

} // namespace vantrel::app
