/*
 * Offers to move the running bundle into the applications folder and carries the move out.
 * runIfNeeded evaluates where the bundle lies, consults the stored prompt settings, asks through
 * the MovePrompt, and hands the copy to core::AppMover with the context's file system and process
 * objects. MessageBoxMovePrompt supplies the modal question and the failure notice.
 * desktopUserFolders feeds the localized download and desktop folders into the location check.
 */
#include "app/install/MoveToApplications.h"

#include "core/install/AppMover.h"
#include "core/install/InstallLocation.h"
#include "core/install/MovePromptSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace vantrel::app {

namespace {

// The prompt's message boxes: the application's name as their title, an icon and two texts.
void prepare(QMessageBox& box, QMessageBox::Icon icon, const QString& text, const QString& details)
{
    box.setWindowTitle(QStringLiteral("Layout Vantrel"));
    box.setIcon(icon);
    box.setText(text);
    box.setInformativeText(details);
}

} // namespace

// The box owns the checkbox once it is set, and its state is read before the box is destroyed. Any
// outcome other than a click on the move button counts as a refusal, while a ticked checkbox is
// still reported.
MovePrompt::Answer MessageBoxMovePrompt::ask()
{
    QMessageBox box;
    prepare(box, QMessageBox::Question,
            QApplication::translate("MoveToApplications", "「アプリケーション」フォルダへ移動しますか？"),
            QApplication::translate("MoveToApplications",
                                    "Layout Vantrel を「アプリケーション」フォルダにコピーして、そこから起動し直します。"
                                    "いまの場所のままだと、アプリケーションメニューに表示されません。"));
    QPushButton* move = box.addButton(QApplication::translate("MoveToApplications", "「アプリケーション」へ移動"),
                                      QMessageBox::AcceptRole);
    box.addButton(QApplication::translate("MoveToApplications", "移動しない"), QMessageBox::RejectRole);
    box.setDefaultButton(move);
    auto* dontAsk = new QCheckBox(QApplication::translate("MoveToApplications", "今後は確認しない"));
    box.setCheckBox(dontAsk);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    return {box.clickedButton() == move, dontAsk->isChecked()};
}

void MessageBoxMovePrompt::reportFailure()
{
    QMessageBox box;
    prepare(box, QMessageBox::Warning, QApplication::translate("MoveToApplications", "移動できませんでした"),
            QApplication::translate("MoveToApplications",
                                    "ファイルマネージャーで「アプリケーション」フォルダを開きました。Layout Vantrel をドラッグして入れてから、起動し直してください。"));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

namespace MoveToApplications {

// Qt's folders go first, ahead of the standard ones. In an English session ~/Downloads can
// therefore appear twice in the list.
core::UserFolders desktopUserFolders(const QString& home)
{
    // Qt reads user-dirs.dirs for these two and falls back to the English names.
    core::UserFolders folders = core::UserFolders::standard(home.toStdString());
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!downloads.isEmpty())
        folders.downloads.insert(folders.downloads.begin(), downloads.toStdString());
    if (!desktop.isEmpty())
        folders.desktop.insert(folders.desktop.begin(), desktop.toStdString());
    return folders;
}

// The tick is stored before a refusal returns, so "don't ask again" holds even when the user
// declines.
bool runIfNeeded(const Context& context)
{
    const core::InstallStatus status = core::InstallLocation::evaluate(
        context.bundlePath.toStdString(), context.home.toStdString(),
        context.userFolders.value_or(core::UserFolders::standard(context.home.toStdString())));
    core::MovePromptSettings settings(context.defaults);
    // When the settings decline for this install status, no box is shown and start-up carries on.
    if (!settings.shouldAsk(status))
        return false;

    const MovePrompt::Answer answer = context.prompt.ask();
    if (answer.dontAskAgain)
        settings.setSuppressed(true);
    if (!answer.move)
        return false;

    // ~/Applications is not a standard folder on Linux desktops; the first move makes it.
    QDir().mkpath(context.destinationFolder);
    core::AppMover mover(context.fileSystem, context.system, context.destinationFolder.toStdString(),
                         context.appName.toStdString());
    // The status is expected to carry a move source whenever shouldAsk agreed to ask, since it is
    // dereferenced unchecked.
    const core::MoveResult result = mover.move(context.bundlePath.toStdString(), *status.moveSource());
    // Only a moved result reaches the callback. Any other result shows the failure notice and
    // returns false, so start-up continues from the old location.
    if (result.isMoved()) {
        if (context.moved)
            context.moved(QString::fromStdString(*result.destination()));
        return true;
    }
    context.prompt.reportFailure();
    return false;
}

} // namespace MoveToApplications

} // namespace vantrel::app
