#pragma once

#include "core/displays/DisplaySource.h"

#include <QObject>

namespace vantrel::app {

// The platform's display source, plus a `wake` event when the machine resumes from sleep
// (systemd-logind's PrepareForSleep(false) on the system bus). Without a system bus, or without
// logind, only the display changes arrive.
class WakeAwareDisplaySource final : public QObject, public core::DisplaySource {
    Q_OBJECT
public:
    explicit WakeAwareDisplaySource(core::DisplaySource& displays, QObject* parent = nullptr);

    std::vector<core::DisplayInfo> currentDisplays() override;
    void start(EventHandler onEvent) override;
    void stop() override;

    // True while the logind signal is subscribed.
    bool watchingSleep() const { return subscribed_; }

public slots:
    // Called by the bus with true before sleep and false after wake.
    void prepareForSleep(bool goingToSleep);

private:
    core::DisplaySource& displays_;
    EventHandler handler_;
    bool subscribed_ = false;
};

} // namespace vantrel::app
