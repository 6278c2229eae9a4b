/*
 * Builds the status text for an unsupported desktop by translating the fixed template and then
 * filling in its two placeholders.
 */
#include "platform/common/UnsupportedDesktop.h"

namespace vantrel::platform::UnsupportedDesktop {

std::string desktopLabel(WindowSystem system)
{
    const std::string_view name = desktopName(system);
    // X11 and an unknown compositor are labelled "Wayland".
    return name.empty() ? std::string("Wayland") : std::string(name);
}

std::string statusText(WindowSystem system, core::OutcomeText::Translate translate)
{
    std::string text = core::OutcomeText::fixed(statusTemplate, translate);
    // The values go in after the translation: a name must never be read as a placeholder.
    const std::string desktop = desktopLabel(system);
    const std::string supported = supportedWaylandDesktops();
    std::string result;
    // A single pass: only %1 and %2 are replaced, any other % or a trailing % is copied as it is,
    // and inserted text is never scanned again.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            result += text[i + 1] == '1' ? desktop : supported;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace vantrel::platform::UnsupportedDesktop
