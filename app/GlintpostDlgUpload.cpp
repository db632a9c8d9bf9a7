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
#include "settings/StorageKeys.h"

#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>

#include <utility>

void CGlintpostDlg::connectSession() {
    connect(&m_session, &CPictureSession::progressStarted, this, &CGlintpostDlg::ShowUploadProgressBar);
    connect(&m_session, &CPictureSession::progressChanged, this, &CGlintpostDlg::ShowUploadProgress);
    connect(&m_session, &CPictureSession::progressRetrying, this, &CGlintpostDlg::ShowUploadRetry);
    connect(&m_session, &CPictureSession::progressEnded, this, &CGlintpostDlg::HideUploadProgressBar);
    connect(&m_session, &CPictureSession::pictureUploaded, this, &CGlintpostDlg::ApplyUploadResult);
    connect(&m_session, &CPictureSession::failed, this, &CGlintpostDlg::OnUploadFailure);
    connect(&m_session, &CPictureSession::historyFailed, this, &CGlintpostDlg::ReportHistoryFailure);
    // The encoder's and the transfer's buffers are free now.
    connect(&m_session, &CPictureSession::uploadFinished, &m_idle_memory_timer, qOverload<>(&QTimer::start));
}

void CGlintpostDlg::OnConvert() {
    const kit::WaitCursor wait;
    if (m_session.uploading())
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
    ConvertedFile converted;
    converted.format = chosenFormat();
    converted.path = NewConvertPath(m_settings.m_convert_folder, converted.format);
    CError error =
        m_preview->Convert(converted.path, QString::fromLatin1(RowOf(converted.format).mime),
                           static_cast<std::uint32_t>(m_settings.m_jpeg_quality), &converted.picture);
    if (error.IsError()) {
        AddConvertContext(error);
        kit::ShowError(error, nullptr, QStringLiteral("Error."), 0);
        return;
    }
    converted.size = QSize(m_preview->fittedWidth(), m_preview->fittedHeight());
    converted.bytes = m_preview->fileSize();
    m_session.AdoptConversion(std::move(converted));
    UpdateStatusLine();
    m_preview->update();
    m_session.Upload();
}

void CGlintpostDlg::OnUploadFailure(const CError& error) {
    // The session holds back a new Convert until the box has closed.
    kit::ShowError(error, this, AppName, 0);
}

void CGlintpostDlg::ApplyUploadResult(const PublishedPicture& published) {
    m_preview->MarkUploaded();
    CDragBadge* badge = m_preview->badge();
    badge->setToolTip(published.url);
    badge->setAccessibleDescription(published.url);
    UpdateStatusLine();
}

void CGlintpostDlg::ReportHistoryFailure(const CError& error) {
    // One box says that the uploads are not kept; the same news after each upload would only be in
    // the way of the work, which goes on without the history.
    if (std::exchange(m_history_failure_shown, true))
        return;
    kit::ShowError(error, this, AppName, 0);
}

QString CGlintpostDlg::url() const {
    return published() ? published()->url : QString();
}

QString CGlintpostDlg::imgTag() const {
    return published() ? BuildImgTag(*published()) : QString();
}

QString CGlintpostDlg::htmlFormat() const {
    return published() ? BuildHtmlFormat(*published()) : QString();
}

QString CGlintpostDlg::filePath() const {
    return m_session.conversion() ? m_session.conversion()->path : QString();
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
    m_session.DiscardConversion();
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
    drag->setMimeData(BuildDragData(*published()).release());
    drag->exec(DragActions, ProposedDragAction);
}
