// Qt Quick Test of the onboarding pages and the tutorial overlay. The QML tests build their views
// on sessions made here, over a fake application model.
#include "FakeOnboardingHost.h"

#include "app/onboarding/OnboardingQml.h"
#include "app/onboarding/OnboardingSession.h"
#include "core/onboarding/OnboardingFlow.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <map>
#include <memory>

using namespace vantrel;
using namespace vantrel::app;

namespace {

// The session is a member of the derived struct, so it is destroyed before the base's host and
// flow it was built on.
struct SessionParts : testing::OnboardingParts {
    using OnboardingParts::OnboardingParts;
    std::unique_ptr<OnboardingSession> session;
};

} // namespace

// Exposed to the QML tests as `bench`; it owns every session's parts in a map keyed by the
// session, and they live as long as the Bench, which the engine parents.
class Bench : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A session on a fresh flow; the permission is granted or missing.
    Q_INVOKABLE QObject* createSession(bool ready)
    {
        auto parts = std::make_unique<SessionParts>(ready ? core::PermissionState::ready
                                                          : core::PermissionState::needsAccessibility);
        parts->session = std::make_unique<OnboardingSession>(parts->host, parts->flow);
        QObject* session = parts->session.get();
        // C++ ownership keeps the QML garbage collector from deleting a session that the map still
        // owns.
        QQmlEngine::setObjectOwnership(session, QQmlEngine::CppOwnership);
        sessions_[session] = std::move(parts);
        return session;
    }
    Q_INVOKABLE void setReady(QObject* session, bool ready)
    {
        // Only the fake host's permission changes; the flow and the session stay as they are.
        parts(session).host.setPermission(ready ? core::PermissionState::ready
                                                : core::PermissionState::needsAccessibility);
    }
    // What the permission stands on: "kwinScripting" or "unsupportedDesktop" (GNOME's text).
    Q_INVOKABLE void setSubject(QObject* session, const QString& subject)
    {
        auto& host = parts(session).host;
        // Any string other than "kwinScripting" gives `unsupportedDesktop`, but the explanation
        // text is set only for the exact string "unsupportedDesktop" and is cleared otherwise.
        host.subject = subject == QLatin1String("kwinScripting") ? core::PermissionSubject::kwinScripting
                                                                 : core::PermissionSubject::unsupportedDesktop;
        host.unsupportedText = subject == QLatin1String("unsupportedDesktop")
                                   ? QStringLiteral("このデスクトップ（GNOME）にはまだ対応していません")
                                   : QString();
        // The fields are assigned directly, so the change signal has to be emitted by hand.
        emit host.permissionChanged();
    }
    // The help page of the latest grant.
    Q_INVOKABLE QString grantedAddress(QObject* session)
    {
        // Only the latest grant is read; no grants, or a latest grant without a settings URL,
        // gives an empty string.
        const auto& granted = parts(session).host.granted;
        return granted.empty() || !granted.back().settingsURL ? QString()
                                                              : QString::fromStdString(*granted.back().settingsURL);
    }
    Q_INVOKABLE int permissionRequests(QObject* session) { return parts(session).host.permissionRequests; }
    Q_INVOKABLE int grants(QObject* session) { return int(parts(session).host.granted.size()); }
    Q_INVOKABLE bool completed(QObject* session) { return parts(session).flow.isCompleted(); }

private:
    // `at` throws for a pointer that `createSession` did not return.
    SessionParts& parts(QObject* session) { return *sessions_.at(session); }

    std::map<QObject*, std::unique_ptr<SessionParts>> sessions_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    // Quick Test calls this once the application exists, so the font is in place before any view
    // is built.
    void applicationAvailable() { QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"))); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // The onboarding types are registered before any test file loads; the Bench is parented to
        // the engine and is deleted with it, together with all sessions.
        registerOnboardingQml(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), new Bench(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(onboarding_views, Setup)
#include "ViewsTestMain.moc"
