#pragma once

#include "core/common/MainQueue.h"
#include "core/windows/WindowBackend.h"
#include "platform/x11/Connection.h"

#include <memory>

namespace vantrel::x11 {

namespace Backends {

// The window backend of this platform, working through `connection` (which must outlive it).
// With a main queue, moves can also be carried out without blocking it (`setFramesAsync`).
std::unique_ptr<core::WindowBackend> makeDefault(Connection& connection, core::MainQueue* queue = nullptr);

} // namespace Backends
} // namespace vantrel::x11
