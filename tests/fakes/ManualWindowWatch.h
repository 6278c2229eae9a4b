#pragma once

#include "core/windows/WindowWatch.h"

#include <utility>

namespace vantrel::fakes {

// Stands in for the window system's change reports: the test reports a change by hand.
class ManualWindowWatch : public core::WindowWatch {
public:
    void start(Changed receiver) override
    {
        ++starts;
        changed = std::move(receiver);
    }
    void stop() override { changed = nullptr; }
    bool watching() const { return changed != nullptr; }
    void report()
    {
        if (changed)
            changed();
    }

    Changed changed;
    int starts = 0;
};

} // namespace vantrel::fakes
