#pragma once

#include "base/Error.h"
#include "base/OutputFormat.h"
#include "image/Fitting.h"
#include "publish/PublishedPicture.h"
#include "session/FileConversion.h"
#include "session/PublishRecord.h"
#include "session/UploadWorker.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

struct Settings;

// Where a picture came from.
enum class PictureSource { Clipboard, Listener, File };

// A picture as it was taken, before it is fitted or converted.
struct TakenPicture {
    PictureSource source = PictureSource::Clipboard;
    bool vector = false;
    // A raster picture's 32-bit rows, blue, green, red, alpha; null for a vector picture and for a file,
    // which is read anew when it is converted: it may have changed since.
    QImage rows;
    // A vector picture's SVG document.
    QByteArray document;
    // A file's path.
    QString path;
    QSize size;
    std::uint32_t pixelFormat = 0;
};

// Puts the context of a clipboard picture that could not be taken on top of its reason.
void AddGetFileBitsContext(CError& error);

// One picture on its way from being taken to its published address, without a window: the picture,
// its fit into the maximum size, the format suggested for it and the one chosen, its conversion, its
// upload and the history's row of each upload. Every change is reported by a signal; a step that fails
// returns the error and reports it by failed() too. The settings are the owner's, read at each step,
// so that a change counts from the next step on.
class CPictureSession : public QObject {
    Q_OBJECT
public:
    explicit CPictureSession(const Settings& settings, QObject* parent = nullptr);
    // Cancels a running upload and waits for it.
    ~CPictureSession() override;
    CPictureSession(const CPictureSession&) = delete;
    CPictureSession& operator=(const CPictureSession&) = delete;

    // Takes a picture offered as bytes of a MIME type, as the clipboard and the listener give it.
    // A type that is no picture leaves the picture there was; a picture that is refused too, and the
    // error says why.
    CError TakeData(const QString& mime, const QByteArray& bytes, PictureSource source);
    // Takes the picture file at path. A file that cannot be read gives the reader's reason alone, for
    // the caller to name the file (NamedFailure), and the picture there was stays.
    CError TakeFile(const QString& path);

    void ChooseFormat(OutputFormat format);
    // Fits the picture again after the maximum size may have changed; keeps the last conversion.
    void Refit();
    // Writes the picture, fitted, in the chosen format into a new file in the convert folder. Nothing
    // happens while an upload runs.
    CError Convert();
    // Takes a conversion written elsewhere as the picture's, for Upload().
    void AdoptConversion(ConvertedFile converted);
    // Uploads the last conversion on the worker's thread; the end comes as pictureUploaded() or
    // failed(), then uploadFinished().
    void Upload();
    // Cancels a running upload and waits until its end has been reported; a cancelled upload reports
    // no failure.
    void Cancel();
    // Forgets the conversion: the picture must be converted again before it can be uploaded, and an
    // upload under way is not applied to it. The last upload's address stays until a new picture.
    void DiscardConversion();
    // The picture on show changed where the session does not hold it (the window's own buffer): its
    // conversion and its upload go as for a new picture.
    void PictureReplaced();
    // How long the full progress stays on view after a transfer (UploadWorker::ProgressLingerMs).
    void SetProgressLinger(unsigned long milliseconds) { m_worker.SetProgressLinger(milliseconds); }

    const std::optional<TakenPicture>& picture() const { return m_picture; }
    // Counts the pictures taken and the conversions discarded, so that a late upload result is not
    // applied to a picture it does not belong to.
    unsigned generation() const { return m_generation; }
    FittedSize fitted() const { return m_fitted; }
    OutputFormat suggestedFormat() const { return m_suggested; }
    OutputFormat chosenFormat() const { return m_chosen; }
    const std::optional<ConvertedFile>& conversion() const { return m_conversion; }
    bool uploading() const { return m_uploading; }
    // The last upload of the picture taken; empty before it and once another picture arrives.
    const std::optional<PublishedPicture>& published() const { return m_published; }

signals:
    void pictureChanged();
    void formatSuggested(OutputFormat format);
    void conversionDone();
    // The upload's progress, as UploadWorker reports it.
    void progressStarted();
    void progressChanged(int percent);
    void progressRetrying(int attempt, int attempts);
    void progressEnded();
    void pictureUploaded(const PublishedPicture& published);
    void failed(const CError& error);
    // After the end of an upload, however it ended, once its receivers have seen that end.
    void uploadFinished();
    // The history could not keep an upload; the upload itself succeeded.
    void historyFailed(const CError& error);

private:
    // What the history keeps of the upload under way, taken when it starts.
    struct UploadRecord {
        UploadJob job;
        QSize size;
        OutputFormat format;
        std::uint64_t bytes;
        QByteArray thumbnail;
    };

    CError takeBitmap(const QString& mime, const QByteArray& bytes, PictureSource source);
    CError takeVector(const QByteArray& document, PictureSource source);
    void adopt(TakenPicture picture);
    void onUploadFinished(const UploadOutcome& outcome);
    CError fail(CError error);

    const Settings& m_settings;
    std::optional<TakenPicture> m_picture;
    unsigned m_generation = 0;
    FittedSize m_fitted;
    OutputFormat m_suggested = OutputFormat::Png;
    OutputFormat m_chosen = OutputFormat::Png;
    std::optional<ConvertedFile> m_conversion;
    bool m_uploading = false;
    std::optional<UploadRecord> m_record;
    std::optional<PublishedPicture> m_published;
    UploadWorker m_worker;
    UploadRecorder m_history{[this](const CError& error) { emit historyFailed(error); }};
};
