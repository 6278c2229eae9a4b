#include "core/windows/WindowBackend.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace vantrel::core {
namespace {

// The first piece of `id` between colons, empty pieces skipped.
std::string_view firstPiece(std::string_view id)
{
    std::size_t begin = id.find_first_not_of(':');
    if (begin == std::string_view::npos)
        return {};
    std::size_t end = id.find(':', begin);
    return id.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

// An optional sign then one or more ASCII digits, nothing else, within the signed 32-bit range.
std::optional<std::int32_t> parseInt32(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;

    // Accumulate the magnitude in 64 bits and stop as soon as it leaves the 32-bit range, so an
    // arbitrarily long run of digits cannot overflow.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

std::optional<std::int32_t> LiveWindow::pid() const
{
    const std::string_view piece = firstPiece(id);
    if (piece.empty())
        return std::nullopt;
    return parseInt32(piece);
}

} // namespace vantrel::core
