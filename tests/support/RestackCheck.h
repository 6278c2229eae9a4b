#pragma once

// The restacking check the compositor backends' tests share: two listed windows are restacked
// one way, then the other, and each time the one asked on top stands above the other in the
// next listing (so that at least one of the two restacks has to change the order).

#include "core/windows/WindowBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::testing {

inline void expectRestacksBothWays(core::WindowBackend& backend, const std::string& first, const std::string& second,
                                   const std::function<void()>& afterEach = {})
{
    const auto titled = [](const std::vector<core::LiveWindow>& windows, const std::string& title) {
        const auto it = std::find_if(windows.begin(), windows.end(), [&](const core::LiveWindow& w) { return w.title == title; });
        return it == windows.end() ? nullptr : &*it;
    };
    for (const auto& [onTop, below] : {std::pair{first, second}, std::pair{second, first}}) {
        SCOPED_TRACE(onTop + " on top");
        const auto listed = backend.liveWindows();
        ASSERT_TRUE(titled(listed, onTop) && titled(listed, below));
        backend.restack({titled(listed, below)->id, titled(listed, onTop)->id});
        const auto after = backend.liveWindows();
        ASSERT_TRUE(titled(after, onTop)->stacking && titled(after, below)->stacking);
        EXPECT_GT(*titled(after, onTop)->stacking, *titled(after, below)->stacking);
        if (afterEach)
            afterEach();
    }
}

} // namespace vantrel::testing
