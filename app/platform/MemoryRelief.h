#pragma once

#include <cstddef>

namespace vantrel::app {

// What releaseUnusedMemory() handed back to the system.
struct MemoryRelief {
    // File-backed mappings the kernel was asked to reclaim, and how many of them it accepted.
    std::size_t mappingsAdvised = 0;
    std::size_t mappingsAccepted = 0;
    // Reclaiming is unknown to this kernel (before Linux 5.4): only the heap and the shared
    // mappings were given back.
    bool pageOutUnsupported = false;
};

// Gives memory the process no longer uses back to the system, after something large (the
// panel's scene) was freed: the heap's free pages are returned, and the pages of the read-only
// files the process has mapped (libraries, fonts, fontconfig's caches) are let go. Every content
// is kept: a page needed again comes back from the page cache or its file on its next touch.
// Safe to call at any time from any thread; takes 1 to 15 ms (the most when most pages go).
MemoryRelief releaseUnusedMemory();

} // namespace vantrel::app
