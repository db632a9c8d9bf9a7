#include "net/UploadProgress.h"

int PercentSent(std::uint64_t total, std::uint64_t remaining) {
    if (total == 0 || remaining > total)
        return 0;
    // Exact for every size below 2^57 bytes (128 PiB), where the product still fits.
    return static_cast<int>((total - remaining) * 100 / total);
}

bool IsReportedAfterChunk(std::uint64_t total, std::uint64_t remaining) {
    return total > 0 && PercentSent(total, remaining) < 90;
}
