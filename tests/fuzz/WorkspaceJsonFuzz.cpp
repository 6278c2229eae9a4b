// libFuzzer target for the workspace file's reader: any bytes either are refused or read as a
// list that the writer writes in one form, which reads back as the same list (the same bytes when
// written again). The sanitizers catch what the reader does wrong on the way.
#include "core/records/WorkspaceJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vantrel::core;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = WorkspaceJson::decode(text);
    if (!decoded)
        return 0;
    // The reader accepts only finite numbers and well-formed text, so all it reads can be written.
    const auto written = WorkspaceJson::encode(*decoded);
    if (!written)
        std::abort();
    const auto again = WorkspaceJson::decode(*written);
    if (!again || WorkspaceJson::encode(*again) != written)
        std::abort();
    return 0;
}
