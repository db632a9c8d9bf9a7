#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// Finds the installed encoder for a MIME type, compared exactly ("image/PNG" is not "image/png"), and
// gives its format name. Fails with "Codecs are not installed." when there is no encoder at all and
// with "Codec is apsent." when none matches.
CError FindEncoder(const QList<QByteArray>& installedMimeTypes, const QString& mime, QByteArray& format);

// FindEncoder over the encoders this installation offers.
CError FindInstalledEncoder(const QString& mime, QByteArray& format);

// Writes the picture with the encoder, and with the quality when there is one; without, the encoder
// keeps its own rule (the output format table says which formats take one). PNG goes through EncodePng
// (image/PngWriter.h) where that writes the picture as the library would, and through the library at
// its default compression otherwise. A failed write leaves no file behind; the result then carries the
// reason (without a message of its own).
CError WriteImageFile(const QImage& image, const QString& path, const QByteArray& format,
                      std::optional<std::uint32_t> quality);
