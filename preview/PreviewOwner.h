#pragma once

#include "base/Error.h"

#include <QString>

#include <cstdint>

// What the preview control needs of the window that owns it.
class PreviewOwner {
public:
    virtual ~PreviewOwner() = default;

    virtual int MaxImageSize() const = 0;
    virtual bool HasImage() const = 0;
    // The folder that conversions are written to; created when missing before each conversion.
    virtual QString ConvertFolder() const = 0;
    virtual void OnImageChanged() = 0;
    virtual void UpdateStatusLine() = 0;
    virtual void SelectFormatRadio(std::uint32_t pixelFormat) = 0;
    virtual void ShowCornerBox(bool show) = 0;
    // A dropped file that cannot be read, or whose picture cannot be drawn, with the reason; the picture
    // on show is as it was.
    virtual void ReportRefusedFile(const QString& path, const CError& reason) = 0;
};
