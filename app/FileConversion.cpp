#include "app/FileConversion.h"

#include "base/Folders.h"
#include "image/Conversion.h"
#include "image/Decoder.h"
#include "image/Fitting.h"
#include "image/PixelFormat.h"
#include "publish/FileNames.h"
#include "settings/Settings.h"

QString NewConvertPath(const QString& convertFolder, OutputFormat format) {
    return convertFolder + NewConvertFileName(format);
}

void AddConvertContext(CError& error) {
    error.AddText(QStringLiteral("Convert image error."));
}

CError ConvertPictureFile(const QString& source, std::optional<OutputFormat> format, const Settings& settings,
                          ConvertedFile& converted) {
    const DecodedImage decoded = DecodeImageFile(source);
    // Refused before anything is written: the reason is the reader's, and the caller names the file.
    if (decoded.image.isNull())
        return ErrorWithText(decoded.errorText);
    const QImage& picture = decoded.image;
    const std::uint32_t pixelFormat = PixelFormatOfDecoded(picture);
    const FittedSize fitted = FitToMaxSize(picture.width(), picture.height(), settings.m_max_image_size);
    converted.format = format.value_or(SuggestedOutputFormat(HasAlpha(pixelFormat)));
    converted.size = QSize(fitted.width, fitted.height);
    const QString mime = QString::fromLatin1(RowOf(converted.format).mime);

    const CError folderError = MakeConvertFolder(settings.m_convert_folder);
    (void)folderError; // a folder that cannot be made shows as the save error below
    converted.path = NewConvertPath(settings.m_convert_folder, converted.format);
    CError error =
        ConversionPicture(picture, pixelFormat, converted.size, mime, fitted.scaled, converted.picture);
    if (!error.IsError())
        error = WriteConversion(converted.picture, converted.path, mime,
                                static_cast<std::uint32_t>(settings.m_jpeg_quality), converted.bytes);
    if (error.IsError())
        AddConvertContext(error);
    return error;
}
