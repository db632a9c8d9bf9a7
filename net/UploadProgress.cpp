#include "net/UploadProgress.h"

bool IsReportedAfterChunk(uint32_t total, uint32_t remaining) {
    if (total == 0)
        return false;
    // 64-bit so that any 32-bit size times 100 fits.
    const uint64_t percent = (uint64_t{total} - remaining) * 100 / total;
    return percent < 90;
}
