#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Qt's default allocation limit (128 MB) refuses an 8K screenshot; this one admits multi-monitor
// screenshots and still refuses pictures that only declare an enormous size.
inline constexpr int DecoderAllocationLimitMb = 512;

struct DecodedImage {
    QImage image;      // null when the data could not be decoded
    QString errorText; // the decoder's reason when image is null
};

// Decodes a picture file or picture bytes as they are stored: no colour management, no rotation by
// embedded orientation.
DecodedImage DecodeImageFile(const QString& path);
DecodedImage DecodeImageBytes(const QByteArray& bytes);
