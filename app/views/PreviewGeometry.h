#pragma once

#include <algorithm>

namespace vantrel::app::PreviewGeometry {

struct BoxSize {
    double width = 0;
    double height = 0;
};

// The size of a display's box in the preview: landscape displays up to 2:1 are 120 high, wider
// ones 240 wide, and very tall ones stop at 24 × 120.
inline BoxSize boxSize(double aspectRatio)
{
    double ratio = aspectRatio;
    double width = 0;
    if (!(ratio > 0.2)) { // also catches NaN
        ratio = 0.2;
        width = 24;
    } else {
        width = std::min(120.0 * ratio, 240.0);
    }
    return {width, width / ratio};
}

} // namespace vantrel::app::PreviewGeometry
