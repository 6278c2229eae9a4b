#pragma once

#include "app/platform/DesktopNotifying.h"

#include <QString>

#include <functional>
#include <vector>

namespace vantrel::app::testing {

// Keeps every notification and its action, so that a test can choose the action, even of one that
// was closed since (as a server that delivers the click late).
class RecordingNotifications final : public DesktopNotifying {
public:
    struct Shown {
        QString summary;
        QString body;
        QString actionLabel;
        std::function<void()> onAction;
    };
    std::vector<Shown> shown;
    int withdrawals = 0;

    void show(const QString& summary, const QString& body, const QString& actionLabel,
              std::function<void()> onAction) override
    {
        shown.push_back({summary, body, actionLabel, std::move(onAction)});
    }
    void withdraw() override { ++withdrawals; }
};

} // namespace vantrel::app::testing
