#include "app/platform/MemoryRelief.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantrel::app {

namespace {

struct Range {
    std::uintptr_t start;
    std::uintptr_t end;
    // Mapped shared: its pages are the file's own, never a private copy.
    bool shared;
};

// The mappings worth reclaiming, from /proc/self/maps: those of regular files that the process
// cannot write through (code and read-only data of libraries, fonts, fontconfig's caches).
// Anonymous memory (heap, stacks) has no file to come back from, the kernel's own mappings
// ([vdso], [vvar], [stack]) are not ours to advise, and devices and memory files (/dev/dri,
// /dev/shm, memfd) hold buffers shared with the display server.
std::vector<Range> readOnlyFileMappings()
{
    std::vector<Range> ranges;
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return ranges;
    char line[4096 + 128];
    while (std::fgets(line, sizeof line, maps)) {
        // A line longer than the buffer (a path near PATH_MAX) is left out whole.
        if (std::strchr(line, '\n') == nullptr && !std::feof(maps)) {
            int c;
            while ((c = std::fgetc(maps)) != EOF && c != '\n') {
            }
            continue;
        }
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char permissions[5] = {};
        unsigned long long inode = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %*x %*x:%*x %llu %n", &start, &end, permissions, &inode, &pathAt) < 4)
            continue;
        std::string_view path(line + pathAt);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
            path.remove_suffix(1);
        const bool readable = permissions[0] == 'r';
        const bool writable = permissions[1] == 'w';
        const bool shared = permissions[3] == 's';
        if (inode == 0 || path.empty() || path.front() != '/' || !readable || writable)
            continue;
        if (path.starts_with("/dev/") || path.starts_with("/memfd:"))
            continue;
        if (!ranges.empty() && ranges.back().end == start && ranges.back().shared == shared)
            ranges.back().end = end;
        else
            ranges.push_back({start, end, shared});
    }
    std::fclose(maps);
    return ranges;
}

} // namespace

MemoryRelief releaseUnusedMemory()
{
    MemoryRelief relief;
#if defined(__GLIBC__)
    // Freed blocks stay in glibc's free lists, and whole free pages in the middle of the heap
    // stay resident, until trimmed.
    ::malloc_trim(0);
#endif
    std::size_t pagedOut = 0;
    for (const Range& range : readOnlyFileMappings()) {
        void* const start = reinterpret_cast<void*>(range.start);
        const std::size_t length = range.end - range.start;
        ++relief.mappingsAdvised;
        if (range.shared) {
            // A read-only shared mapping (fontconfig's caches) holds nothing but the file's pages
            // in the page cache: letting go of them loses nothing, whoever owns the file.
            if (::madvise(start, length, MADV_DONTNEED) == 0)
                ++relief.mappingsAccepted;
            continue;
        }
#if defined(MADV_PAGEOUT)
        // Reclaiming keeps what the pages hold: a clean file page is dropped and read from its
        // file again when touched; a private copy (a library's relocated data) would go to
        // swap, and without swap stays. The kernel leaves pages that other processes also map,
        // and drops the page cache only of files this process could write. MADV_DONTNEED must
        // never be used on these private mappings: it would discard those relocated pages.
        if (::madvise(start, length, MADV_PAGEOUT) == 0) {
            ++relief.mappingsAccepted;
            ++pagedOut;
        } else if (errno == EINVAL) {
            // Unknown to this kernel; or a mapping it does not reclaim (locked, device memory),
            // told apart below by whether any other mapping took the advice.
            relief.pageOutUnsupported = true;
        }
#else
        relief.pageOutUnsupported = true;
#endif
    }
    if (pagedOut > 0)
        relief.pageOutUnsupported = false;
    return relief;
}

} // namespace vantrel::app
