#pragma once

#include "core/shortcuts/KeyCombo.h"

#include <map>
#include <string>
#include <vector>

namespace vantrel::core {

// Layout name → its shortcut.
using HotKeyBindings = std::map<std::string, KeyCombo>;

// System-wide registration of the layouts' shortcuts.
class HotKeyRegistering {
public:
    virtual ~HotKeyRegistering() = default;

    // Replaces every registration by `bindings`; returns the names whose shortcut the system
    // refused, in the standard text ordering.
    virtual std::vector<std::string> registerBindings(const HotKeyBindings& bindings) = 0;

    // Removes every registration made by this object.
    virtual void unregisterAll() = 0;
};

} // namespace vantrel::core
