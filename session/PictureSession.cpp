#include "session/PictureSession.h"

#include "base/Folders.h"
#include "history/HistoryStore.h"
#include "image/AlphaCheck.h"
#include "image/ClipboardPicture.h"
#include "image/Conversion.h"
#include "image/PixelFormat.h"
#include "image/VectorPicture.h"
#include "session/FileUpload.h"
#include "settings/Settings.h"

#include <QMimeData>

#include <span>
#include <utility>

void AddGetFileBitsContext(CError& error) {
    error.AddText(QStringLiteral("Get file bits error."));
}

CPictureSession::CPictureSession(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {
    // The worker reports from its own thread; queued, its reports arrive in the order sent.
    connect(&m_worker, &UploadWorker::progressStarted, this, &CPictureSession::progressStarted,
            Qt::QueuedConnection);
    connect(&m_worker, &UploadWorker::progressChanged, this, &CPictureSession::progressChanged,
            Qt::QueuedConnection);
    connect(&m_worker, &UploadWorker::progressRetrying, this, &CPictureSession::progressRetrying,
            Qt::QueuedConnection);
    connect(&m_worker, &UploadWorker::progressEnded, this, &CPictureSession::progressEnded,
            Qt::QueuedConnection);
    connect(&m_worker, &UploadWorker::finished, this, &CPictureSession::onUploadFinished,
            Qt::QueuedConnection);
}

CPictureSession::~CPictureSession() = default;

CError CPictureSession::TakeData(const QString& mime, const QByteArray& bytes, PictureSource source) {
    switch (ChooseClipboardForm({mime}).form) {
    case ClipboardForm::Bitmap:
        return takeBitmap(mime, bytes, source);
    case ClipboardForm::Vector:
        return takeVector(bytes, source);
    case ClipboardForm::None:
        break;
    }
    return {}; // text, file lists and the like leave the picture in place
}

CError CPictureSession::takeBitmap(const QString& mime, const QByteArray& bytes, PictureSource source) {
    QMimeData data;
    data.setData(mime, bytes);
    ClipboardBitmap bitmap;
    CError error = ReadClipboardBitmap(data, mime, bitmap);
    if (error.IsError()) {
        AddGetFileBitsContext(error);
        return fail(std::move(error));
    }
    TakenPicture picture{.source = source, .size = bitmap.rows.size(), .pixelFormat = PixelFormat32bppRGB};
    // Every alpha byte of opaque rows is 255 already: forcing or scanning would change nothing.
    if (!bitmap.opaque)
        picture.pixelFormat = CheckAlphaBytes(
            std::span(bitmap.rows.bits(), static_cast<std::size_t>(bitmap.rows.sizeInBytes())),
            bitmap.forceOpaque);
    picture.rows = std::move(bitmap.rows);
    adopt(std::move(picture));
    return error;
}

CError CPictureSession::takeVector(const QByteArray& document, PictureSource source) {
    if (document.isEmpty())
        return {};
    // Checked first, so that a document without a picture, or one whose rendering would exceed the
    // allocation limit, leaves the picture there was.
    CError error = CheckVectorPicture(document, m_settings.m_max_image_size);
    if (error.IsError()) {
        AddGetFileBitsContext(error);
        return fail(std::move(error));
    }
    adopt({.source = source,
           .vector = true,
           .document = document,
           .size = VectorPictureSize(document),
           .pixelFormat = VectorPicturePixelFormat});
    return error;
}

CError CPictureSession::TakeFile(const QString& path) {
    const DecodedImage decoded = DecodeImageFile(path);
    if (decoded.image.isNull())
        return fail(ErrorWithText(decoded.errorText));
    adopt({.source = PictureSource::File,
           .path = path,
           .size = decoded.image.size(),
           .pixelFormat = PixelFormatOfDecoded(decoded.image)});
    return {};
}

void CPictureSession::adopt(TakenPicture picture) {
    m_picture = std::move(picture);
    PictureReplaced();
    Refit();
    m_suggested = SuggestedOutputFormat(HasAlpha(m_picture->pixelFormat));
    m_chosen = m_suggested;
    emit pictureChanged();
    emit formatSuggested(m_suggested);
}

void CPictureSession::ChooseFormat(OutputFormat format) {
    m_chosen = format;
}

void CPictureSession::Refit() {
    if (m_picture)
        m_fitted =
            FitToMaxSize(m_picture->size.width(), m_picture->size.height(), m_settings.m_max_image_size);
}

CError CPictureSession::Convert() {
    if (m_uploading)
        return {};
    if (!m_picture) {
        CError error;
        error.SetError();
        error.AddText(QStringLiteral("Clipboard image error."));
        return fail(std::move(error));
    }
    QImage source = m_picture->rows;
    if (m_picture->source == PictureSource::File) {
        // Refused before anything is written, in the reader's words as when it was taken.
        const DecodedImage decoded = DecodeImageFile(m_picture->path);
        if (decoded.image.isNull())
            return fail(ErrorWithText(decoded.errorText));
        source = decoded.image;
    }
    const CError folderError = MakeConvertFolder(m_settings.m_convert_folder);
    (void)folderError; // a folder that cannot be made shows as the save error below
    ConvertedFile converted;
    converted.format = m_chosen;
    converted.size = QSize(m_fitted.width, m_fitted.height);
    converted.path = NewConvertPath(m_settings.m_convert_folder, converted.format);
    const QString mime = QString::fromLatin1(RowOf(converted.format).mime);
    CError error = m_picture->vector
                       ? VectorConversionPicture(m_picture->document, converted.size, mime, converted.picture)
                       : ConversionPicture(source, m_picture->pixelFormat, converted.size, mime,
                                           m_fitted.scaled, converted.picture);
    if (!error.IsError())
        error = WriteConversion(converted.picture, converted.path, mime,
                                static_cast<std::uint32_t>(m_settings.m_jpeg_quality), converted.bytes);
    if (error.IsError()) {
        AddConvertContext(error);
        return fail(std::move(error));
    }
    m_conversion = std::move(converted);
    emit conversionDone();
    return error;
}

void CPictureSession::AdoptConversion(ConvertedFile converted) {
    m_conversion = std::move(converted);
    emit conversionDone();
}

void CPictureSession::Upload() {
    if (!m_conversion || m_uploading)
        return;
    ConvertedFile& converted = *m_conversion;
    // The copies are taken now, so that nothing the worker uses can change under it: the settings
    // may change during the upload.
    const UploadJob job = UploadJobOf(m_settings, converted.path, m_generation);
    m_record = UploadRecord{job, converted.size, converted.format, converted.bytes,
                            MakeHistoryThumbnail(converted.picture)};
    // An encoded picture may be made of rows that the next picture overwrites; once its thumbnail
    // is drawn nothing reads it.
    converted.picture = QImage();
    m_uploading = true;
    m_worker.Start(job);
}

void CPictureSession::Cancel() {
    m_worker.Stop();
}

void CPictureSession::DiscardConversion() {
    ++m_generation;
    m_conversion.reset();
}

void CPictureSession::PictureReplaced() {
    DiscardConversion();
    m_published.reset();
}

void CPictureSession::onUploadFinished(const UploadOutcome& outcome) {
    if (!outcome.error.IsError()) {
        const UploadRecord& record = *m_record;
        const PublishedPicture published{outcome.url, record.size, record.format};
        // A picture that arrived during the upload is not the one that was uploaded; the upload is
        // kept in the history all the same.
        if (outcome.generation == m_generation) {
            m_published = published;
            emit pictureUploaded(published);
        }
        m_history.Record(HistoryEntryOf(record.job, published, record.bytes, record.thumbnail));
    } else if (!outcome.cancelled) {
        emit failed(outcome.error);
    }
    m_record.reset();
    // Only once the receivers have seen the end: no new conversion starts while they show it.
    m_uploading = false;
    emit uploadFinished();
}

CError CPictureSession::fail(CError error) {
    emit failed(error);
    return error;
}
