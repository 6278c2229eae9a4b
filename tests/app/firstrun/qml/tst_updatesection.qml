import QtQuick
import QtTest
import Vantrel.FirstRun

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
        }
    }
}
