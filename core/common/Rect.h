#pragma once

#include <algorithm>

namespace vantrel::core {

// A rectangle in points in the global display space: origin at the upper-left corner of the
// main display, y growing downwards.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

    // Area of the overlap with `other`; 0 when they only touch or do not meet.
    double intersectionArea(const Rect& other) const
    {
        const double w = std::min(maxX(), other.maxX()) - std::max(minX(), other.minX());
        const double h = std::min(maxY(), other.maxY()) - std::max(minY(), other.minY());
        return (w > 0 && h > 0) ? w * h : 0.0;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace vantrel::core
