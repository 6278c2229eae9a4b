#pragma once

#include "platform/x11/Connection.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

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

    static inline testing::VirtualDesktop* desktop = nullptr;
    static inline Connection* connection = nullptr;
};

} // namespace vantrel::x11
