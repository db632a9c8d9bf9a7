#include "image/Encoder.h"

#include "base/Folders.h"
#include "image/PngWriter.h"

#include <QFile>
#include <QImageWriter>

#include <cerrno>

namespace {

// A short write carries no reason; the next attempt fails with it (a full disk, a size limit).
bool writeAll(QFile& file, const QByteArray& bytes) {
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0)
            return false;
        written += qsizetype(step);
    }
    return true;
}

} // namespace

CError FindEncoder(const QList<QByteArray>& installedMimeTypes, const QString& mime, QByteArray& format) {
    CError result;
    if (installedMimeTypes.isEmpty()) {
        result.SetError();
        result.AddText(QStringLiteral("Codecs are not installed."));
        return result;
    }
    result.SetError();
    result.AddText(QStringLiteral("Codec is apsent."));
    for (const QByteArray& installed : installedMimeTypes) {
        if (QString::fromLatin1(installed) != mime)
            continue;
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(installed);
        if (formats.isEmpty())
            continue;
        format = formats.first();
        result.ClearText();
        result.SetOk();
        break;
    }
    return result;
}

CError FindInstalledEncoder(const QString& mime, QByteArray& format) {
    return FindEncoder(QImageWriter::supportedMimeTypes(), mime, format);
}

CError WriteImageFile(const QImage& image, const QString& path, const QByteArray& format,
                      std::optional<std::uint32_t> quality) {
    CError result;
    QFile file;
    // A picture is the user's until it is published, and a link planted at its name is refused.
    result = CreatePrivateFile(path, file);
    if (result.IsError())
        return result;
    const auto fail = [&](const auto& addReason) {
        result.SetError();
        addReason();
        file.close();
        QFile::remove(path);
    };
    // Our own PNG encoder for the pictures it writes exactly as QImageWriter would, in a fraction of its
    // time.
    if (format == "png" && PngEncodes(image)) {
        const QByteArray png = EncodePng(image);
        if (png.isEmpty())
            fail([&] { result.AddSystemError(ENOMEM); });
        else if (!writeAll(file, png) || !file.flush())
            fail([&] { result.AddSystemText(file.errorString()); });
        return result;
    }
    QImageWriter writer(&file, format);
    if (quality)
        writer.setQuality(static_cast<int>(*quality));
    if (!writer.write(image) || !file.flush()) {
        fail([&] {
            result.AddSystemText(writer.error() == QImageWriter::DeviceError ? file.errorString()
                                                                             : writer.errorString());
        });
    }
    return result;
}
