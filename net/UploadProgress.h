#pragma once

#include <cstdint>
#include <functional>

// Told the file's size and the bytes still to send. Called on the uploading thread between two
// chunks, so it must return quickly. May be empty. 64-bit, as a file may be larger than 4 GiB.
using UploadProgressCallback = std::function<void(std::uint64_t total, std::uint64_t remaining)>;

// How much of a transfer is done, in whole percent rounded down; 0 of nothing.
int PercentSent(std::uint64_t total, std::uint64_t remaining);

// After a chunk, progress is reported only while less than 90 percent of the file has gone out;
// the last tenth is reported once, when the server has taken the whole body.
bool IsReportedAfterChunk(std::uint64_t total, std::uint64_t remaining);
