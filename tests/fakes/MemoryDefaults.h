#pragma once

#include "core/common/UserDefaults.h"

#include <map>
#include <string>

namespace vantrel::fakes {

// User defaults held in memory; several objects built on one instance share its values.
class MemoryDefaults : public core::UserDefaults {
public:
    bool boolValue(const std::string& key) const override
    {
        const auto found = values.find(key);
        return found != values.end() && found->second;
    }

    void setBoolValue(const std::string& key, bool value) override { values[key] = value; }

    // Every key written so far, for tests that check what was stored.
    std::map<std::string, bool> values;
};

} // namespace vantrel::fakes
