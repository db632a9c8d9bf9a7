#pragma once

#include <QString>

#include <cstdint>

// The status line under the preview: the target size, and the converted file's size in Kb once there
// is one. Only a file size of exactly 0 leaves the Kb part out.
QString StatusLineText(int width, int height, std::uint64_t fileSize);
