import QtQuick
import QtTest
import Vantrel.Updates

Item {
    id: root
    width: 280
    height: 120

    Component {
        id: sectionComponent
        UpdateSection {}
    }

    TestCase {
        name: "UpdateSection"
        when: windowShown

        function test_toggleAndCheckNow() {
            const settings = bench.createUpdateSettings()
            const section = createTemporaryObject(sectionComponent, root, {
                settings: settings, closeMenu: () => settings.record("closeMenu") })
            const toggle = findChild(section, "automaticChecksSwitch")
            compare(toggle.text, "更新を自動で確認する")
            verify(!toggle.checked)
            mouseClick(toggle)
            verify(settings.automaticChecks)
            mouseClick(toggle)
            verify(!settings.automaticChecks)
            settings.automaticChecks = true
            verify(toggle.checked)

            const button = findChild(section, "checkNowButton")
            compare(button.text, "今すぐ更新を確認")
            verify(button.enabled)
            mouseClick(button)
            compare(settings.calls, ["closeMenu", "check"])
            verify(!findChild(section, "noUpdateSource").visible)
        }

        function test_withoutUpdateSourceBothAreOffAndItSaysWhy() {
            const settings = bench.createUnconfiguredUpdateSettings()
            verify(settings.automaticChecks) // the stored switch is on; the build has nowhere to look
            const section = createTemporaryObject(sectionComponent, root, { settings: settings })
            const toggle = findChild(section, "automaticChecksSwitch")
            const button = findChild(section, "checkNowButton")
            verify(!toggle.enabled)
            verify(!toggle.checked)
            verify(!button.enabled)
            const line = findChild(section, "noUpdateSource")
            verify(line.visible)
            compare(line.text.replace(/[\u2060\u200b]/g, ""), "このビルドには更新の確認先が設定されていないため、更新は確認できません。")
            mouseClick(toggle)
            mouseClick(button)
            verify(settings.automaticChecks)
        }
    }
}
