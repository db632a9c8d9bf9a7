#include "image/Encoder.h"

#include "base/Folders.h"

#include <QFile>
#include <QImageWriter>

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
                      std::uint32_t quality) {
    CError result;
    QFile file;
    // A picture is the user's until it is published, and a link planted at its name is refused.
    result = CreatePrivateFile(path, file);
    if (result.IsError())
        return result;
    QImageWriter writer(&file, format);
    if (format != "png")
        writer.setQuality(static_cast<int>(quality));
    if (!writer.write(image) || !file.flush()) {
        result.SetError();
        result.AddSystemText(writer.error() == QImageWriter::DeviceError ? file.errorString()
                                                                         : writer.errorString());
        file.close();
        QFile::remove(path);
    }
    return result;
}
