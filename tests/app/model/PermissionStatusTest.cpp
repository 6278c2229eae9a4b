// Granting the permission from the onboarding window and opening its settings from the panel.
#include "app/model/PermissionStatus.h"

#include "app/model/AppModel.h"
#include "tests/app/support/ModelFixture.h"

#include <QTest>

using namespace vantrel;
using namespace app::testing;
using core::PermissionState;

class PermissionStatusTest : public QObject {
    Q_OBJECT

private slots:
    void grantOpensSettingsHalfASecondLater();
    void openPermissionSettingsOnlyWhileMissing();
    void onGnomeTheButtonEnablesTheExtensionAndSaysWhatItDid();
};

void PermissionStatusTest::grantOpensSettingsHalfASecondLater()
{
    ModelFixture f;
    f.backend.setPermission(PermissionState::needsAccessibility);
    auto& model = f.build();

    model.permission().grant({core::PermissionKind::accessibility, true, std::string("vantrel-help:accessibility")});
    QCOMPARE(f.backend.promptsShown(), 0); // a granted row asks nothing

    model.permission().grant({core::PermissionKind::accessibility, false, std::string("vantrel-help:accessibility")});
    QCOMPARE(f.backend.promptsShown(), 1);
    QCOMPARE(model.permission().state(), PermissionState::needsAccessibility);
    f.queue.advance(0.4);
    QCOMPARE(f.launchServices.count("openUrl vantrel-help:accessibility"), 0);
    f.queue.advance(0.1);
    QCOMPARE(f.launchServices.count("openUrl vantrel-help:accessibility"), 1);
}

void PermissionStatusTest::openPermissionSettingsOnlyWhileMissing()
{
    ModelFixture f;
    auto& model = f.build();
    model.permission().openSettings();
    QCOMPARE(f.launchServices.calls.size(), std::size_t(0));

    f.backend.setPermission(PermissionState::needsAccessibility);
    model.permission().request();
    model.permission().openSettings();
    QCOMPARE(f.launchServices.count("openUrl vantrel-help:accessibility"), 1);
}

// On GNOME the panel's button and the onboarding's "allow" turn our extension on instead of
// opening the help, and the warning says when a new login is needed.
void PermissionStatusTest::onGnomeTheButtonEnablesTheExtensionAndSaysWhatItDid()
{
    ModelFixture f;
    f.backend.setPermission(PermissionState::needsAccessibility);
    auto& model = f.build();
    model.permission().request();
    QVERIFY(model.permission().extensionText().isEmpty()); // not on GNOME yet
    model.permission().setSubject(core::PermissionSubject::gnomeExtension);
    QCOMPARE(model.permission().extensionText(), QStringLiteral("GNOME Shell の拡張機能が必要です"));
    QCOMPARE(model.permission().extensionAction(), QStringLiteral("拡張機能を有効にする"));

    using Outcome = app::PermissionStatus::EnableOutcome;
    std::vector<Outcome> outcomes{Outcome::needsLogin, Outcome::failed};
    int enabling = 0;
    model.permission().setExtensionEnabler([&] { return outcomes[static_cast<std::size_t>(enabling++)]; });
    model.permission().openSettings();
    QCOMPARE(enabling, 1);
    QCOMPARE(model.permission().extensionText(),
             QStringLiteral("GNOME Shell の拡張機能を有効にしました。ログインし直すと使えるようになります"));
    model.permission().grant({core::PermissionKind::accessibility, false, std::string("vantrel-help:accessibility"),
                              core::PermissionSubject::gnomeExtension});
    QCOMPARE(enabling, 2);
    QVERIFY(model.permission().extensionText().contains(QStringLiteral("有効にできませんでした")));
    f.queue.advance(1.0);
    QCOMPARE(f.launchServices.count("openUrl vantrel-help:accessibility"), 0); // no help page instead

    // Enabled and answering: the poll notices, and the button has nothing left to do.
    f.backend.setPermission(PermissionState::ready);
    model.permission().request();
    QCOMPARE(model.permission().state(), PermissionState::ready);
    model.permission().openSettings();
    QCOMPARE(enabling, 2);
}

QTEST_GUILESS_MAIN(PermissionStatusTest)
#include "PermissionStatusTest.moc"
