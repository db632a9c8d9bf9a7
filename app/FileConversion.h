#pragma once

#include "base/Error.h"
#include "base/OutputFormat.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

struct Settings;

// A new path in the convert folder (which ends with its separator) for a picture converted to the
// format.
QString NewConvertPath(const QString& convertFolder, OutputFormat format);

// Puts the main window's context on top of a failed conversion.
void AddConvertContext(CError& error);

// A picture file converted for the upload.
struct ConvertedFile {
    QString path;        // in the convert folder
    QImage picture;      // as it was encoded
    QSize size;          // the fitted size, which the img snippet gives
    OutputFormat format; // the format it was converted to
    std::uint64_t bytes = 0;
};

// Converts the picture file at source as the main window converts a file dropped on its preview:
// decoded, fitted into the maximum size, converted to the format it suggests for the picture unless
// one is given, with the user's quality, into a new file in the convert folder. A file that cannot be
// read gives the reader's reason alone, as the window has it before it names the file
// (NamedFailure), and nothing is written; otherwise the error is the one the window would show for
// Convert.
CError ConvertPictureFile(const QString& source, std::optional<OutputFormat> format, const Settings& settings,
                          ConvertedFile& converted);
