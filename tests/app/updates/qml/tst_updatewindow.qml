import QtQuick
import QtTest
import Vantrel.Updates

Item {
    id: root

    Component {
        id: windowComponent
        UpdateWindow {}
    }

    TestCase {
        name: "UpdateWindow"
        when: windowShown

        function test_aCheckThatCannotRunSaysWhy() {
            const updater = bench.createUnconfiguredUpdater()
            const window = createTemporaryObject(windowComponent, root, { updater: updater })
            verify(window)
            updater.checkForUpdates()
            compare(updater.state, UpdaterBridge.Failed)
            compare(findChild(window.contentItem, "headline").text, "更新を確認できませんでした")
            // Said in Japanese, without the developer's note on the configuration.
            const detail = findChild(window.contentItem, "detail").text
            compare(detail, "このビルドには更新の確認先が設定されていません。")
            verify(detail.indexOf("UpdateFeedURL") < 0)
            verify(!findChild(window.contentItem, "downloadButton").visible)
            verify(!findChild(window.contentItem, "downloadProgress").visible)
        }
    }
}
