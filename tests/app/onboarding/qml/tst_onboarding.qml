import QtQuick
import QtTest
import Vantrel.Common
import Vantrel.Onboarding

Item {
    id: root
    width: 560
    height: 740

    Component {
        id: viewComponent
        OnboardingView {}
    }

    TestCase {
        name: "OnboardingPages"
        when: windowShown

        function makeView(ready) {
            const view = createTemporaryObject(viewComponent, root, { session: bench.createSession(ready) })
            verify(view)
            return view
        }

        function test_pageRulesWithoutThePermission() {
            const view = makeView(false)
            const session = view.session
            const back = findChild(view, "backButton")
            const next = findChild(view, "nextButton")
            const progress = findChild(view, "progress")

            compare(session.step, 0)
            verify(!back.visible)
            verify(next.enabled)
            compare(progress.value, 1)
            compare(progress.to, 3)

            mouseClick(next)
            compare(session.step, 1)
            compare(progress.value, 2)
            verify(back.visible)
            verify(!next.enabled)
            compare(bench.permissionRequests(session), 1)
            verify(findChild(view, "permissionHelp").visible)
            verify(!findChild(view, "readyLabel").visible)

            keyClick(Qt.Key_Return)
            compare(session.step, 1)

            // The model notices the grant: the page updates by itself.
            bench.setReady(session, true)
            verify(next.enabled)
            verify(findChild(view, "readyLabel").visible)
            verify(!findChild(view, "permissionHelp").visible)
            // A first run says that closing it turns on the start at login.
            verify(session.firstRun)
            const note = findChild(view, "autostartNote")
            verify(note.visible)
            verify(note.text.replace(/\u2060/g, "").indexOf("ログイン時") >= 0, note.text)

            keyClick(Qt.Key_Return)
            compare(session.step, 2)
            compare(progress.value, 3)
            verify(!findChild(view, "pageButtons").visible)
            verify(findChild(view, "tutorialOverlay"))
        }

        function test_backReturnsOnePage() {
            const view = makeView(true)
            const session = view.session
            mouseClick(findChild(view, "nextButton"))
            compare(session.step, 1)
            compare(bench.permissionRequests(session), 0) // granted already: nothing asked
            mouseClick(findChild(view, "backButton"))
            compare(session.step, 0)
            verify(!findChild(view, "backButton").visible)
        }

        function test_permissionRows() {
            const view = makeView(false)
            const session = view.session
            session.next()
            let row = findChild(view, "permissionRow0")
            verify(row)
            verify(row.enabled)
            compare(findChild(row, "subtitle").text, "未許可")
            verify(findChild(row, "grantPill").visible)
            mouseClick(row)
            compare(bench.grants(session), 1)
            // The help block's button opens the help, as the row does.
            mouseClick(findChild(view, "helpButton"))
            compare(bench.grants(session), 2)

            bench.setReady(session, true)
            row = findChild(view, "permissionRow0")
            verify(!row.enabled)
            compare(findChild(row, "subtitle").text, "許可済み")
            verify(!findChild(row, "grantPill").visible)
            mouseClick(row)
            compare(bench.grants(session), 2) // a granted row asks for nothing more
        }

        // On Wayland the page says what it checks there: KWin's scripting on KDE Plasma, the
        // unsupported desktop's own text and help page elsewhere; never the X11 text.
        function test_permissionPageOnWayland_data() {
            return [
                { tag: "kwin", subject: "kwinScripting", title: "KWin のスクリプト", intro: "KWin のスクリプト機能",
                  subtitle: "応答がありません", address: "vantrel-help:accessibility" },
                { tag: "unsupported", subject: "unsupportedDesktop", title: "このデスクトップ", intro: "GNOME",
                  subtitle: "未対応", address: "vantrel-help:unsupported-desktop" },
            ]
        }
        function test_permissionPageOnWayland(data) {
            const view = makeView(false)
            const session = view.session
            bench.setSubject(session, data.subject)
            session.next()
            const intro = findChild(view, "permissionIntro").text.replace(/\u2060/g, "")
            verify(intro.indexOf(data.intro) >= 0, intro)
            verify(intro.indexOf("X11") < 0, intro)
            verify(findChild(view, "firstCheck").text.indexOf("X11のセッションでログインしているか") < 0)
            const row = findChild(view, "permissionRow0")
            compare(findChild(row, "title").text, data.title)
            compare(findChild(row, "subtitle").text, data.subtitle)
            mouseClick(row)
            compare(bench.grantedAddress(session), data.address)
        }

        function test_hoverOnlyOnAMissingPermission() {
            const view = makeView(false)
            view.session.next()
            const row = findChild(view, "permissionRow0")
            mouseMove(row, row.width / 2, row.height / 2)
            tryVerify(() => row.hovering)
            mouseMove(view, 2, 2)
            tryVerify(() => !row.hovering)
        }

        // The tray icon's drawing: three filled panels, each with a round hole near its top.
        function test_welcomeIconIsTheTrayIcon() {
            const view = makeView(true)
            const glyph = findChild(view, "menuBarGlyph")
            verify(glyph)
            compare(glyph.width, 18)
            compare(glyph.height, 18)
            waitForRendering(view)
            // Read from the whole view: a grab of the painted item alone comes out empty here.
            const image = grabImage(view)
            const at = glyph.mapToItem(view, 0, 0)
            const pixel = (x, y) => image.pixel(at.x + x, at.y + y)
            const filled = [[4, 10], [4, 14], [13, 7], [13, 15]]
            const clear = [[4, 4], [13, 4], [13, 12], [8, 10], [13, 8], [0, 0]]
            for (const [x, y] of filled)
                verify(Qt.colorEqual(pixel(x, y), Style.primary), "filled at " + x + "," + y)
            for (const [x, y] of clear)
                verify(!Qt.colorEqual(pixel(x, y), Style.primary), "clear at " + x + "," + y)
        }

        // A window made smaller for a short screen scrolls its page and keeps "次へ" in view.
        function test_shortWindowScrollsThePageAndKeepsTheButtons() {
            const view = makeView(true)
            view.height = 346
            const area = findChild(view, "pageArea")
            tryVerify(() => area.scrolls)
            waitForRendering(view)
            const next = findChild(view, "nextButton")
            const at = next.mapToItem(view, 0, 0)
            verify(at.y + next.height <= view.height, "next at " + at.y)
            area.contentY = area.contentHeight - area.height
            waitForRendering(view)
            const last = findChild(view, "scopeNote")
            const lastAt = last.mapToItem(view, 0, 0)
            verify(lastAt.y + last.height <= at.y, "the last line scrolls into view above the buttons")
        }
    }
}
