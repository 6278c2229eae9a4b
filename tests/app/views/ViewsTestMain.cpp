// Qt Quick Test of the panel's views, on models built over the core's fakes.

#include "app/views/AppQml.h"
#include "tests/app/support/QmlFixtures.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        QFont font = QGuiApplication::font();
        font.setFamilies({QStringLiteral("Noto Sans CJK JP")});
        QGuiApplication::setFont(font);
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        vantrel::app::registerAppQml(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixtures"), &fixtures_);
    }

private:
    // Outlives every test file's engine, so no view is left pointing at a destroyed model.
    vantrel::app::testing::QmlFixtures fixtures_;
};

QUICK_TEST_MAIN_WITH_SETUP(vantrel_views, Setup)

#include "ViewsTestMain.moc"
