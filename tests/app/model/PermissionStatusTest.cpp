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

QTEST_GUILESS_MAIN(PermissionStatusTest)
#include "PermissionStatusTest.moc"
