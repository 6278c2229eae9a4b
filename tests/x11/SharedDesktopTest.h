#pragma once

#include "platform/x11/Connection.h"
#include "tests/fakes/ManualMainQueue.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace vantrel::x11 {

// A test suite that shares one virtual desktop (Xvfb + Openbox) and one connection to it: starting
// them takes far longer than a test, and tests keep out of each other's way by their own classes
// and pids. Suites that need more call these from their own SetUpTestSuite/TearDownTestSuite.
class SharedDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        desktop = new testing::VirtualDesktop;
        connection = new Connection(desktop->displayName());
    }
    static void TearDownTestSuite()
    {
        delete connection;
        connection = nullptr;
        delete desktop;
        desktop = nullptr;
    }

    // Runs an "event loop" — the connection's events and `queue`'s timers, on the real clock —
    // until `condition` holds or `timeout` passes.
    static bool runUntil(fakes::ManualMainQueue& queue, const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        while (!condition()) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start > timeout)
                return false;
            if (connection->waitForEvent(5))
                connection->dispatchPendingEvents();
            const auto after = std::chrono::steady_clock::now();
            queue.advance(std::chrono::duration<double>(after - last).count());
            last = after;
        }
        return true;
    }

    static inline testing::VirtualDesktop* desktop = nullptr;
    static inline Connection* connection = nullptr;
};

} // namespace vantrel::x11
