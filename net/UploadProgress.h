#pragma once

#include <cstdint>
#include <functional>

// Told the file's size and the bytes still to send. Called on the uploading thread between two
// chunks, so it must return quickly. May be empty.
using UploadProgressCallback = std::function<void(std::uint32_t total, std::uint32_t remaining)>;

// After a chunk, progress is reported only while less than 90 percent of the file has gone out;
// the last tenth is reported once, when the server has taken the whole body.
bool IsReportedAfterChunk(uint32_t total, uint32_t remaining);
