#pragma once

#include <cstdint>
#include <span>

// Keeps the buffers of large pictures on the heap and their pages in the process once freed, so that the
// next picture reuses pages that are already mapped. By default the C library maps every buffer beyond a
// few megabytes afresh, and the first touch of each 4 KiB page then costs a page fault: on a virtual
// machine some 12 µs each, 100 ms for a 3840 x 2160 picture, more than decoding it takes. Called once at
// start, before any picture is made; does nothing where the C library has no such settings.
void KeepPictureBuffersOnTheHeap();

// Gives back to the system what the pictures kept above do not need while no new picture comes: the
// freed memory the heap holds for the next decode, and the whole pages of spare, the zero-filled part of
// a live buffer past the picture it holds. Those pages read as zeros again when next touched, so the
// buffer keeps its size and contents; the next picture that needs them pays their page faults once.
// For a program that sits idle; between pictures it would undo what KeepPictureBuffersOnTheHeap gains.
void ReturnSparePictureMemory(std::span<std::uint8_t> spare = {});
