#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>

inline constexpr const char* PngMime = "image/png";
inline constexpr const char* JpegMime = "image/jpeg";

// Finds the installed encoder for a MIME type, compared exactly ("image/PNG" is not "image/png"), and
// gives its format name. Fails with "Codecs are not installed." when there is no encoder at all and
// with "Codec is apsent." when none matches.
CError FindEncoder(const QList<QByteArray>& installedMimeTypes, const QString& mime, QByteArray& format);

// FindEncoder over the encoders this installation offers.
CError FindInstalledEncoder(const QString& mime, QByteArray& format);

// Writes the picture with the encoder. The quality goes unchanged to every encoder but PNG's, which
// would take it for a compression level (100 writes an uncompressed file). PNG goes through EncodePng
// (image/PngWriter.h) where that writes the picture as the library would, and through the library at
// its default compression otherwise. A failed write leaves no file behind; the result then carries the
// reason (without a message of its own).
CError WriteImageFile(const QImage& image, const QString& path, const QByteArray& format,
                      std::uint32_t quality);
