#include "image/PictureMemory.h"

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Buffers up to 64 MiB, a 4096 x 4096 picture, come from the heap; freed memory at its top is given back
// to the system only beyond two such buffers, which a picture and the next one being decoded take.
constexpr std::size_t HeapBufferLimit = std::size_t(64) << 20;
constexpr std::size_t KeptFreeMemory = 2 * HeapBufferLimit;

// Drops the pages that lie wholly within the zero-filled bytes; a page the picture shares keeps its bytes.
void dropZeroPages(std::span<std::uint8_t> spare) {
#if defined(__linux__)
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(spare.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + spare.size()) / page * page;
    if (spare.empty() || end <= first)
        return;
    // Private anonymous pages, as the heap's are, read as zeros after this. A failure only leaves the
    // pages where they are.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
    (void)spare;
#endif
}

} // namespace

void KeepPictureBuffersOnTheHeap() {
#if defined(__GLIBC__)
    // Either setting failing leaves the library's defaults, which are slower but correct.
    mallopt(M_MMAP_THRESHOLD, int(HeapBufferLimit));
    mallopt(M_TRIM_THRESHOLD, int(KeptFreeMemory));
#endif
}

void ReturnSparePictureMemory(std::span<std::uint8_t> spare) {
    dropZeroPages(spare);
#if defined(__GLIBC__)
    // Free pages anywhere in the heap go back, not only at its top; what stays mapped is what is in use.
    malloc_trim(0);
#endif
}
