/*
 * Turns live windows and preview displays into indented JSON arrays, and rectangles into short
 * plain text for the listings. number() keeps whole values as integers and makes non-finite ones
 * null, rect() nests a rectangle as [[x,y],[w,h]], and dump() indents by two spaces and ends with
 * a line break.
 */
#include "cli/JsonOutput.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vantrel::cli::JsonOutput {
namespace {

using Json = nlohmann::json;

// Integral values as integers, so that 100 is printed as 100 and not 100.0; a value JSON cannot
// express as null.
Json number(double value)
{
    if (!std::isfinite(value))
        return nullptr;
    // The bound stays below 2^53, so every whole value here converts exactly to int64: 100.0
    // prints as 100, while 1e16 stays a double.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return static_cast<std::int64_t>(value);
    return value;
}

Json rect(const core::Rect& r)
{
    return Json::array({Json::array({number(r.x), number(r.y)}),
                        Json::array({number(r.width), number(r.height)})});
}

std::string dump(const Json& json)
{
    // Texts from other programs (window titles) need not be UTF-8; they are printed with U+FFFD
    // instead of failing the whole listing.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace

std::string windows(const std::vector<core::LiveWindow>& windows)
{
    Json list = Json::array();
    for (const core::LiveWindow& window : windows) {
        list.push_back({{"appName", window.appName},
                        {"bundleID", window.bundleID},
                        {"frame", rect(window.frame)},
                        {"id", window.id},
                        {"title", window.title}});
    }
    return dump(list);
}

std::string preview(const std::vector<core::PreviewDisplay>& displays)
{
    Json list = Json::array();
    for (const core::PreviewDisplay& display : displays) {
        Json windows = Json::array();
        for (const core::PreviewWindow& window : display.windows) {
            windows.push_back({{"appName", window.appName},
                               {"normalizedFrame", rect(window.normalizedFrame)},
                               {"title", window.title}});
        }
        list.push_back({{"aspectRatio", number(display.aspectRatio)},
                        {"isConnected", display.isConnected},
                        {"isMain", display.isMain},
                        {"name", display.name},
                        {"uuid", display.uuid},
                        {"windows", std::move(windows)}});
    }
    return dump(list);
}

std::string plainNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return "nan";
    char buffer[400];
    // A negative `decimals` picks the shortest text that reads back as the value; otherwise fixed
    // notation with exactly that many digits.
    const auto result = decimals < 0
        ? std::to_chars(buffer, buffer + sizeof buffer, value)
        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // Trimming happens only when digits follow the point: with 0 decimals, trimming zeros would
    // turn "10" into "1". With 2 decimals, "2.50" becomes "2.5", "3.00" becomes "3", and "-0.00"
    // becomes "0".
    if (decimals > 0) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        if (text == "-0")
            text = "0";
    }
    return text;
}

std::string plainRect(const core::Rect& rect, int decimals)
{
    // For example x=10, y=20, width=300, height=200 gives "10,20 300x200".
    return plainNumber(rect.x, decimals) + "," + plainNumber(rect.y, decimals) + " "
        + plainNumber(rect.width, decimals) + "x" + plainNumber(rect.height, decimals);
}

} // namespace vantrel::cli::JsonOutput
