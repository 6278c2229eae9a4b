/*
 * Builds the platform's default window backend: an X11WindowBackend over the given connection and
 * queue.
 */
#include "platform/x11/Backends.h"

#include "platform/x11/X11WindowBackend.h"

namespace vantrel::x11::Backends {

std::unique_ptr<core::WindowBackend> makeDefault(Connection& connection, core::MainQueue* queue)
{
    return std::make_unique<X11WindowBackend>(connection, queue);
}

} // namespace vantrel::x11::Backends
