#include "image/PictureMemory.h"

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Buffers up to 64 MiB, a 4096 x 4096 picture, come from the heap; freed memory at its top is given back
// to the system only beyond two such buffers, which a picture and the next one being decoded take.
constexpr std::size_t HeapBufferLimit = std::size_t(64) << 20;
constexpr std::size_t KeptFreeMemory = 2 * HeapBufferLimit;

} // namespace

void KeepPictureBuffersOnTheHeap() {
#if defined(__GLIBC__)
    // Either setting failing leaves the library's defaults, which are slower but correct.
    mallopt(M_MMAP_THRESHOLD, int(HeapBufferLimit));
    mallopt(M_TRIM_THRESHOLD, int(KeptFreeMemory));
#endif
}
