#pragma once

#include "core/windows/WindowBackend.h"
#include "platform/x11/Connection.h"

#include <memory>

namespace vantrel::x11 {

namespace Backends {

// The window backend of this platform, working through `connection` (which must outlive it).
std::unique_ptr<core::WindowBackend> makeDefault(Connection& connection);

} // namespace Backends
} // namespace vantrel::x11
