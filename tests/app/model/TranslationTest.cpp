/*
 * Checks that user-facing texts follow the installed Qt translator in three places: the core
 * outcome texts built through translation::translateText, the live QML panel after the engine is
 * retranslated, and the catalogue that installTranslation picks from a list of preferred
 * languages. The source texts are Japanese, so with no translator the Japanese strings come back.
 * Installing the English catalogue from the resources switches the texts to English, and removing
 * it switches them back. Each test removes the translator it installed, so the next test starts
 * from the untranslated texts.
 */
#include "translation/Translation.h"

#include "app/model/ShortcutEditing.h"
#include "app/views/AppQml.h"
#include "core/engine/OutcomeText.h"
#include "tests/app/support/ModelFixture.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTranslator>

using namespace vantrel;
using app::testing::ModelFixture;
using core::KeyCombo;

namespace {

// `text` without the invisible joiners the word-safe wrapping puts between the letters of a word.
QString visible(QString text)
{
    // Dropping every character of the Unicode format category lets a rendered label that has
    // joiners between its letters compare equal to the plain string.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return text;
}

// The first item under `root` (itself included) whose visible text is `text`.
QQuickItem* itemWithText(QQuickItem* root, const QString& text)
{
    // Depth-first, pre-order search. A null root yields nullptr, so a view that failed to load
    // makes the caller's QVERIFY fail rather than crash. An item without a "text" property reads
    // as an empty string, so it can only match an empty text.
    if (!root)
        return nullptr;
    if (visible(root->property("text").toString()) == text)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = itemWithText(child, text))
            return found;
    }
    return nullptr;
}

// A one-window workspace with a hot key; the panel test below expects this combination to be
// displayed as "Shift+Super+1".
core::Workspace desk()
{
    core::Workspace w;
    w.name = "Desk";
    w.displaySignature = {"MAIN"};
    w.windows = {{"org.example.Editor", "Editor", "notes.txt", "MAIN", {10, 20, 800, 600}}};
    w.hotKey = KeyCombo{18, KeyCombo::cmd | KeyCombo::shift};
    return w;
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void coreTextsSwitchToEnglishAndBack();
    void panelSwitchesToEnglishAndBack();
    void classTextsFollowTheUserLanguages();
};

// The same translate function is used throughout and only the installed translator changes. So
// translateText has to look the text up on every call, not once.
void TranslationTest::coreTextsSwitchToEnglishAndBack()
{
    namespace Text = core::OutcomeText;
    const core::SaveOutcome saved{core::SaveOutcome::Saved{"Desk", 5}};
    const core::ApplyOutcome applied{core::ApplyOutcome::Applied{"Desk", 3, 0, 2}};
    // Matching the expected texts below, the first Applied means 3 moved and 2 already in place.
    // The five-field form means 1 moved, 1 not placed and 2 left on other desktops.
    const core::ApplyOutcome heldBack{core::ApplyOutcome::Applied{"Desk", 1, 1, 0, 2}};
    const core::ApplyOutcome lost{core::ApplyOutcome::WindowSystemLost{"Desk", 0}};
    const core::ApplyOutcome refused{core::ApplyOutcome::NeedsPermission{core::PermissionState::needsAccessibility}};
    const KeyCombo shiftSuper1{18, KeyCombo::cmd | KeyCombo::shift};
    const auto translate = translation::translateText;

    QCOMPARE(Text::forSave(saved, translate).value_or(""), std::string("Desk: 5ウィンドウを保存"));

    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/vantrel_en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&english));
    // Every text of the core, with its names and counts in place.
    QCOMPARE(Text::forSave(saved, translate).value_or(""), std::string("Desk: saved 5 windows"));
    // A count of 1 gives "window" while 5 gives "windows", so the English catalogue has to carry
    // the plural forms.
    QCOMPARE(Text::forSave({core::SaveOutcome::Saved{"Desk", 1}}, translate).value_or(""),
             std::string("Desk: saved 1 window"));
    QCOMPARE(Text::forApply(applied, translate), std::string("Desk: moved 3 windows (2 were already in place)"));
    QCOMPARE(Text::forApply(heldBack, translate),
             std::string("Desk: moved 1 window, 1 could not be placed, 2 on other desktops were left"));
    QCOMPARE(Text::forApply(lost, translate), std::string("Desk: the connection to the display was lost while applying"));
    QCOMPARE(Text::forLaunch({.name = "Desk", .moved = 2, .started = 1, .placed = 1, .missing = 1, .notFound = {}, .notStarted = {}}, translate),
             std::string("Desk: moved 2 windows, started 1 app, placed 1 window, 1 window did not appear"));
    QCOMPARE(Text::forLaunchProgress({.name = "Desk", .started = 2, .placed = 1, .expected = 3}, translate),
             std::string("Desk: starting 2 apps… (1/3 windows placed)"));
    QCOMPARE(Text::forApply(refused, translate), std::string("A window manager that supports EWMH (X11) is needed"));
    QCOMPARE(Text::refusedShortcuts({"Desk", "Work"}, translate).value_or(""),
             std::string("Shortcut not registered: Desk, Work"));
    QCOMPARE(Text::renamed("Desk", "Work", translate), std::string("Renamed “Desk” to “Work”"));
    QCOMPARE(Text::conflict(shiftSuper1, "Desk", translate), std::string("Shift+Super+1 is the shortcut of “Desk”"));
    // An empty holder name selects the "in use elsewhere" wording instead of naming a workspace.
    QCOMPARE(Text::conflict(shiftSuper1, "", translate), std::string("Shift+Super+1 is in use elsewhere"));
    QCOMPARE(Text::fixed(Text::nameTaken, translate), std::string("That name is already in use"));
    QCOMPARE(Text::fixed(Text::notWritten, translate), std::string("The change could not be saved"));
    QCOMPARE(Text::fixed(Text::fileBusy, translate),
             std::string("The change could not be saved because another program is using the layout file"));

    // Once the translator is removed, the very same call returns Japanese again.
    QVERIFY(QCoreApplication::removeTranslator(&english));
    QCOMPARE(Text::conflict(shiftSuper1, "", translate), std::string("Shift+Super+1 は他で使用中"));
}

// Loads the real panel QML over a fixture model and searches the rendered items for their texts.
// engine.retranslate() re-evaluates the qsTr bindings after a translator is installed or removed,
// and processEvents lets the updated items settle before the search.
void TranslationTest::panelSwitchesToEnglishAndBack()
{
    ModelFixture fixture;
    fixture.seed({desk()});
    fixture.defaults.setBoolValue("onboardingCompleted", true);
    fixture.build();
    fixture.launch();

    QQmlEngine engine;
    app::registerAppQml(engine);
    QQuickView view(&engine, nullptr);
    view.setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(fixture.model.get())}});
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/qml/panel/PanelRoot.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    // Opening the shortcut editor for Desk puts its "Shortcut for “Desk”" heading on screen, and
    // that heading is checked in both languages.
    fixture.model->shortcutEditing().begin(QStringLiteral("Desk"));
    QCoreApplication::processEvents();

    QVERIFY(itemWithText(view.rootObject(), QStringLiteral("現在の配置を保存")));
    QVERIFY(itemWithText(view.rootObject(), QStringLiteral("「Desk」のショートカット")));

    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/vantrel_en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&english));
    engine.retranslate();
    QCoreApplication::processEvents();
    QVERIFY(itemWithText(view.rootObject(), QStringLiteral("Save Current Arrangement")));
    QVERIFY(itemWithText(view.rootObject(), QStringLiteral("Shortcut for “Desk”")));
    QVERIFY(itemWithText(view.rootObject(), QStringLiteral("Shift+Super+1")));
    // The Japanese label has to be gone, not merely joined by an English one.
    QVERIFY(!itemWithText(view.rootObject(), QStringLiteral("現在の配置を保存")));

    QVERIFY(QCoreApplication::removeTranslator(&english));
    engine.retranslate();
    QCoreApplication::processEvents();
    QVERIFY(itemWithText(view.rootObject(), QStringLiteral("現在の配置を保存")));
}

// installTranslation returns null when Japanese comes first, because the source texts already are
// Japanese. Otherwise it returns the translator it installed, which this test removes and deletes
// at the end.
void TranslationTest::classTextsFollowTheUserLanguages()
{
    // Japanese first: nothing is installed and the texts stay as written.
    QVERIFY(!translation::installTranslation(*QCoreApplication::instance(), {"ja-JP", "en-US"}));
    QCOMPARE(QCoreApplication::translate("vantrel::app::TrayPanel", "終了"), QStringLiteral("終了"));

    // English first: the texts of namespaced classes (tr() asks with the qualified class name)
    // and of the QML files are English.
    QTranslator* english = translation::installTranslation(*QCoreApplication::instance(), {"en-GB", "ja"});
    QVERIFY(english);
    QCOMPARE(QCoreApplication::translate("vantrel::app::TrayPanel", "終了"), QStringLiteral("Quit"));
    QCOMPARE(QCoreApplication::translate("vantrel::app::TrayPanel", "パネルを開く"), QStringLiteral("Open Panel"));
    QCOMPARE(QCoreApplication::translate("vantrel::app::UpdaterBridge", "更新情報の形式が正しくありません"),
             QStringLiteral("The update information is not in the expected form"));
    // QML texts are looked up with the QML file's base name as their context, here "MenuContent",
    // so the same source text can be translated per file.
    QCOMPARE(QCoreApplication::translate("MenuContent", "終了"), QStringLiteral("Quit"));
    // The tutorial's example layout has an English name, and the onboarding's check says what it checks.
    QCOMPARE(QCoreApplication::translate("MenuReplica", "仕事"), QStringLiteral("Work"));
    QCOMPARE(QCoreApplication::translate("PermissionsPage", "ウィンドウマネージャーの確認"),
             QStringLiteral("Window manager check"));
    // The %n overload picks the plural form from the count and puts the number in its place: 1
    // gives "window", 800 gives "windows".
    QCOMPARE(QCoreApplication::translate("PreviewDisplayItem", "ほか%nウィンドウは省略", "", 1),
             QStringLiteral("1 more window not shown"));
    QCOMPARE(QCoreApplication::translate("PreviewDisplayItem", "ほか%nウィンドウは省略", "", 800),
             QStringLiteral("800 more windows not shown"));
    // A text no catalogue knows stays as written.
    QCOMPARE(QCoreApplication::translate("vantrel::app::TrayPanel", "未知の文"), QStringLiteral("未知の文"));
    // Removed before deletion so that later tests see the untranslated Japanese texts again.
    QVERIFY(QCoreApplication::removeTranslator(english));
    delete english;
}

QTEST_MAIN(TranslationTest)
#include "TranslationTest.moc"
