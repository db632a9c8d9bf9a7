#include "base/OutputFormat.h"

const OutputFormatRow* OutputFormatOfMime(const QString& mime) {
    for (const OutputFormatRow& row : OutputFormats)
        if (mime == QLatin1String(row.mime))
            return &row;
    return nullptr;
}

const OutputFormatRow* OutputFormatOfExtension(const QString& extension) {
    for (const OutputFormatRow& row : OutputFormats)
        if (extension == QLatin1String(row.extension))
            return &row;
    return nullptr;
}

bool KeepsAlpha(const QString& mime) {
    const OutputFormatRow* row = OutputFormatOfMime(mime);
    return row && row->keepsAlpha;
}
