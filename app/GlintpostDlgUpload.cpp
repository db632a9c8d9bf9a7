// Convert, the upload worker, and dragging the result out.
#include "app/GlintpostDlg.h"

#include "base/AppStrings.h"
#include "kit/ErrorBox.h"
#include "kit/MessagePresenter.h"
#include "kit/WaitCursor.h"
#include "preview/DragBadge.h"
#include "preview/StaticBitmap.h"
#include "publish/DragData.h"
#include "publish/HtmlFormat.h"
#include "session/FileConversion.h"
#include "session/PublishRecord.h"
#include "settings/StorageKeys.h"

#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>

#include <utility>

void CGlintpostDlg::connectUploadWorker() {
    // The worker reports from its own thread; queued, its reports reach the controls in the order sent.
    connect(&m_upload_worker, &UploadWorker::progressStarted, this, &CGlintpostDlg::ShowUploadProgressBar,
            Qt::QueuedConnection);
    connect(&m_upload_worker, &UploadWorker::progressChanged, this, &CGlintpostDlg::ShowUploadProgress,
            Qt::QueuedConnection);
    connect(&m_upload_worker, &UploadWorker::progressRetrying, this, &CGlintpostDlg::ShowUploadRetry,
            Qt::QueuedConnection);
    connect(&m_upload_worker, &UploadWorker::progressEnded, this, &CGlintpostDlg::HideUploadProgressBar,
            Qt::QueuedConnection);
    connect(&m_upload_worker, &UploadWorker::finished, this, &CGlintpostDlg::OnUploadFinished,
            Qt::QueuedConnection);
}

void CGlintpostDlg::OnConvert() {
    const kit::WaitCursor wait;
    if (m_uploading)
        return;
    // A keyring that was locked or away when the window started may be there now.
    if (!m_settings.m_secret_problem.isEmpty())
        m_store.ReadSecretKey();
    // Without both keys the service would only answer with an error code; nothing is encoded for an
    // upload that cannot be signed.
    if (const CError keys = CheckStorageKeys(m_settings); keys.IsError()) {
        kit::ShowError(keys, this, AppName, 0);
        return;
    }
    m_file_format = chosenFormat();
    m_file_path = NewConvertPath(m_settings.m_convert_folder, m_file_format);
    QImage written;
    CError error = m_preview->Convert(m_file_path, QString::fromLatin1(RowOf(m_file_format).mime),
                                      static_cast<std::uint32_t>(m_settings.m_jpeg_quality), &written);
    if (error.IsError()) {
        AddConvertContext(error);
        kit::ShowError(error, nullptr, QStringLiteral("Error."), 0);
        return;
    }
    UpdateStatusLine();
    m_preview->update();
    m_uploading = true;
    startUploadWorker(written);
}

void CGlintpostDlg::startUploadWorker(const QImage& written) {
    // The copies are taken here, on the user-interface thread, so that nothing the worker uses can
    // change under it: a settings dialog may run during the upload.
    const UploadJob job = UploadJobOf(m_settings, m_file_path, m_picture_generation);
    // The written picture may be made of the clipboard buffer's rows, which the next picture
    // overwrites: the thumbnail is drawn now.
    m_upload_record = UploadRecord{job, QSize(m_preview->fittedWidth(), m_preview->fittedHeight()),
                                   m_file_format, m_preview->fileSize(), MakeHistoryThumbnail(written)};
    m_upload_worker.Start(job);
}

void CGlintpostDlg::OnUploadFinished(const UploadOutcome& outcome) {
    // A transfer cancelled because the window closes has nobody left to tell.
    if (!outcome.error.IsError()) {
        ApplyUploadResult(outcome.url, outcome.generation);
        RecordUpload(outcome.url);
    } else if (!outcome.cancelled) {
        kit::ShowError(outcome.error, this, AppName, 0);
    }
    m_upload_record.reset();
    // Only after the error box has closed: no new Convert may start while it is up.
    m_uploading = false;
    // The encoder's and the transfer's buffers are free now.
    m_idle_memory_timer.start();
}

void CGlintpostDlg::ApplyUploadResult(const QString& url, unsigned generation) {
    // A picture that arrived during the upload is not the one that was uploaded.
    if (generation != m_picture_generation)
        return;
    m_published =
        PublishedPicture{url, QSize(m_preview->fittedWidth(), m_preview->fittedHeight()), m_file_format};
    m_preview->MarkUploaded();
    CDragBadge* badge = m_preview->badge();
    badge->setToolTip(url);
    badge->setAccessibleDescription(url);
    UpdateStatusLine();
}

void CGlintpostDlg::RecordUpload(const QString& url) {
    const UploadRecord& record = *m_upload_record;
    m_history.Record(HistoryEntryOf(record.job, PublishedPicture{url, record.size, record.format},
                                    record.bytes, record.thumbnail));
}

void CGlintpostDlg::ReportHistoryFailure(const CError& error) {
    // One box says that the uploads are not kept; the same news after each upload would only be in
    // the way of the work, which goes on without the history.
    if (std::exchange(m_history_failure_shown, true))
        return;
    kit::ShowError(error, this, AppName, 0);
}

QString CGlintpostDlg::url() const {
    return m_published ? m_published->url : QString();
}

QString CGlintpostDlg::imgTag() const {
    return m_published ? BuildImgTag(*m_published) : QString();
}

QString CGlintpostDlg::htmlFormat() const {
    return m_published ? BuildHtmlFormat(*m_published) : QString();
}

void CGlintpostDlg::ShowUploadProgressBar() {
    m_progress->show();
    m_percent->show();
    m_percent->setText(QStringLiteral("0%"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

// The file goes again from its first byte: the bar starts over and says why.
void CGlintpostDlg::ShowUploadRetry(int attempt, int attempts) {
    m_progress->setFormat(RetryingText(attempt, attempts));
    m_progress->setTextVisible(true);
    ShowUploadProgress(0);
}

void CGlintpostDlg::ShowUploadProgress(int percent) {
    m_progress->setValue(percent);
    m_percent->setText(FormatText("%d%%", percent));
}

void CGlintpostDlg::HideUploadProgressBar() {
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    m_percent->setText(QStringLiteral("0%"));
    m_progress->hide();
    m_percent->hide();
}

bool CGlintpostDlg::previewUploaded() const {
    return m_preview->isUploaded();
}

void CGlintpostDlg::DiscardConversion() {
    ++m_picture_generation;
    m_file_path.clear();
    m_preview->DiscardConversion();
    UpdateStatusLine();
}

void CGlintpostDlg::RefitPreview() {
    m_preview->RefitToMaxSize();
}

QRect CGlintpostDlg::DragHitArea() const {
    // The badge rectangle is in the preview's client coordinates; the hit area is one pixel short of
    // it on the right and at the bottom, as the program has always measured it.
    const QPoint client = m_preview->geometry().topLeft() + m_preview->contentsRect().topLeft();
    const QRect badge = m_preview->dragRect();
    return QRect(QPoint(badge.left() + client.x(), badge.top() + client.y()),
                 QPoint(badge.right() + client.x() - 1, badge.bottom() + client.y() - 1));
}

void CGlintpostDlg::StartDragOut(QPoint point) {
    if (!DragHitArea().contains(point))
        return;
    if (!hasResult()) {
        kit::showMessage(this, QStringLiteral("Please, convert the image."), AppName,
                         kit::mb::Ok | kit::mb::IconInformation);
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(BuildDragData(*m_published).release());
    drag->exec(DragActions, ProposedDragAction);
}
