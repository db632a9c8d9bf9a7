#pragma once

#include "base/Error.h"
#include "base/OutputFormat.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

// A new path in the convert folder (which ends with its separator) for a picture converted to the
// format.
QString NewConvertPath(const QString& convertFolder, OutputFormat format);

// Puts the context of a failed conversion on top of its reason.
void AddConvertContext(CError& error);

// A picture converted for the upload.
struct ConvertedFile {
    QString path;        // in the convert folder
    QImage picture;      // as it was encoded; null once its upload has started
    QSize size;          // the fitted size, which the img snippet gives
    OutputFormat format; // the format it was converted to
    std::uint64_t bytes = 0;
};
