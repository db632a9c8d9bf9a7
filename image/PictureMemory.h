#pragma once

// Keeps the buffers of large pictures on the heap and their pages in the process once freed, so that the
// next picture reuses pages that are already mapped. By default the C library maps every buffer beyond a
// few megabytes afresh, and the first touch of each 4 KiB page then costs a page fault: on a virtual
// machine some 12 µs each, 100 ms for a 3840 x 2160 picture, more than decoding it takes. Called once at
// start, before any picture is made; does nothing where the C library has no such settings.
void KeepPictureBuffersOnTheHeap();
