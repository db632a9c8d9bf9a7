// Taking pictures from the clipboard, the format suggestion, the status line, and panning the preview.
#include "app/GlintpostDlg.h"

#include "base/AppStrings.h"
#include "image/AlphaCheck.h"
#include "image/ClipboardPicture.h"
#include "image/Panning.h"
#include "image/PictureMemory.h"
#include "image/PixelFormat.h"
#include "image/RefusalGate.h"
#include "image/StatusText.h"
#include "image/VectorPicture.h"
#include "kit/ErrorBox.h"
#include "preview/StaticBitmap.h"
#include "resources/Icons.h"
#include "resources/ResourceIds.h"
#include "session/PictureSession.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <span>

void CGlintpostDlg::TakeClipboardPicture() {
    // What a copy command put there is the program's own result: neither a new picture nor a refusal.
    if (QGuiApplication::clipboard()->ownsClipboard())
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    const CError error = TakeClipboardData(*data);
    // Before start-up has finished, the read at its end takes the clipboard and reports a refusal.
    if (error.IsError() && !m_initialized)
        return;
    ReportOffer(error, *data);
}

void CGlintpostDlg::ReportOffer(const CError& error, const QMimeData& data) {
    if (error.IsError())
        ShowRefusal(error, ClipboardOfferKey(data));
    else
        m_refusals.Forget();
}

void CGlintpostDlg::ShowRefusal(const CError& error, const QByteArray& offer) {
    // The box runs an event loop of its own, in which further copies arrive: the picture on show is
    // still the one the box leaves there, or one of them that was taken.
    if (const std::optional<CRefusalGate::Showing> showing = m_refusals.Admit(offer))
        kit::ShowError(error, this, AppName, 0);
}

void CGlintpostDlg::WatchClipboard() {
    connect(&m_clipboard_listener, &CClipboardListener::pictureOffered, this,
            &CGlintpostDlg::OnListenedPicture);
    connect(&m_clipboard_listener, &CClipboardListener::transferFailed, this,
            &CGlintpostDlg::OnListenerFailure);
    connect(&m_clipboard_listener, &CClipboardListener::selectionWithoutPicture, this,
            [this] { m_refusals.Forget(); });
    connect(&m_clipboard_listener, &CClipboardListener::stopped, this, &CGlintpostDlg::FollowQtClipboard);
    // The listener sees every copy; XWayland would report a Wayland copy once more when the window
    // gets the focus back, so that the same picture came twice.
    if (!m_clipboard_listener.Start())
        FollowQtClipboard();
}

void CGlintpostDlg::FollowQtClipboard() {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CGlintpostDlg::OnClipboardChange,
            Qt::UniqueConnection);
}

void CGlintpostDlg::OnListenedPicture(const QString& mime, const QByteArray& bytes) {
    QMimeData data;
    data.setData(mime, bytes);
    ReportOffer(TakeClipboardData(data), data);
}

void CGlintpostDlg::OnListenerFailure(CError error) {
    AddGetFileBitsContext(error);
    // Nothing was read that would tell this offer from another.
    ShowRefusal(error, {});
}

CError CGlintpostDlg::GetClipboardImage() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    return TakeClipboardData(*data);
}

CError CGlintpostDlg::TakeClipboardData(const QMimeData& data) {
    const ClipboardChoice choice = ChooseClipboardForm(data.formats());
    switch (choice.form) {
    case ClipboardForm::Bitmap:
        return TakeClipboardBitmap(data, choice.mime);
    case ClipboardForm::Vector:
        return TakeClipboardVector(data);
    case ClipboardForm::None:
        break;
    }
    return {}; // text, file lists and the like leave the picture in place
}

CError CGlintpostDlg::TakeClipboardBitmap(const QMimeData& data, const QString& mime) {
    // A picture as large as the buffer or larger is decoded straight into the buffer that replaces the
    // shown one: no copy and no zero-fill comes between decoding and showing, and a picture that fails
    // to decode leaves the shown one and its buffer as they were.
    QByteArray next;
    const RowsDestination destination = [this, &next](QSize size, QImage::Format) -> uchar* {
        return NextImageBuffer(next, static_cast<std::uint32_t>(size.width()) * 4 *
                                         static_cast<std::uint32_t>(size.height()));
    };
    ClipboardBitmap bitmap;
    CError result = ReadClipboardBitmap(data, mime, bitmap, destination);
    if (result.IsError()) {
        AddGetFileBitsContext(result);
        return result;
    }
    const int width = bitmap.rows.width();
    const int height = bitmap.rows.height();
    const auto size = static_cast<std::uint32_t>(bitmap.rows.sizeInBytes());
    if (!next.isNull() && bitmap.rows.constBits() == reinterpret_cast<const uchar*>(next.constData())) {
        AdoptImageBuffer(std::move(next), size);
    } else {
        next = QByteArray();
        result = FillImageBuffer(bitmap.rows.constBits(), size);
        if (result.IsError())
            return result;
    }
    std::uint32_t fmt = PixelFormat32bppRGB;
    if (bitmap.opaque)
        SelectFormatRadio(fmt); // every alpha byte is 255 already: forcing or scanning changes nothing
    else
        fmt = CheckAlpha(bitmap.forceOpaque);
    if (!m_initialized)
        return NotYetInitialized();
    m_preview->SetImageData(reinterpret_cast<const std::uint8_t*>(m_image_buffer.constData()), m_image_size,
                            width, height, fmt, bitmap.rows.colorSpace());
    OnImageChanged();
    UpdateStatusLine();
    return result;
}

CError CGlintpostDlg::FillImageBuffer(const std::uint8_t* bytes, std::uint32_t size) {
    m_image_size = size;
    if (!m_image_buffer.isNull() && m_image_buffer_capacity >= size) {
        // Only the bytes past the picture need the zeros.
        m_preview->ReleaseBits();
        std::memcpy(m_image_buffer.data(), bytes, size);
        std::memset(m_image_buffer.data() + size, 0, m_image_buffer_capacity - size);
        return {};
    }
    CError result = AllocImageBuffer(size);
    if (result.IsError()) {
        AddGetFileBitsContext(result);
        return result;
    }
    std::memcpy(m_image_buffer.data(), bytes, size);
    return result;
}

std::uint8_t* CGlintpostDlg::NextImageBuffer(QByteArray& next, std::uint32_t size) const {
    // The buffer only grows. A picture under half of it is copied into it: the zeros a new buffer of
    // that size needs past the picture would cost more than the copy.
    if (size < m_image_buffer_capacity / 2)
        return nullptr;
    try {
        next = QByteArray(static_cast<qsizetype>(std::max(size, m_image_buffer_capacity)), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return nullptr; // the decoder tries for itself and reports what it finds
    }
    return reinterpret_cast<std::uint8_t*>(next.data());
}

void CGlintpostDlg::AdoptImageBuffer(QByteArray next, std::uint32_t size) {
    // The preview reads the old buffer in place until it lets go of it.
    m_preview->ReleaseBits();
    std::memset(next.data() + size, 0, static_cast<std::size_t>(next.size()) - size);
    m_image_buffer = std::move(next);
    m_image_buffer_capacity = static_cast<std::uint32_t>(m_image_buffer.size());
    m_image_size = size;
}

CError CGlintpostDlg::NotYetInitialized() {
    // Start-up has not finished: the bytes stay in the buffer and the call at its end takes them.
    CError result;
    result.SetError();
    result.AddSystemError(0);
    AddGetFileBitsContext(result);
    return result;
}

CError CGlintpostDlg::TakeClipboardVector(const QMimeData& data) {
    CError result;
    const QByteArray svg = data.data(QLatin1String(VectorPictureMime));
    if (svg.isEmpty())
        return result;
    // Checked before the buffer changes, so that a document without a picture, or one whose rendering
    // would exceed the allocation limit, leaves the picture there was.
    result = CheckVectorPicture(svg, MaxImageSize());
    if (result.IsError()) {
        AddGetFileBitsContext(result);
        return result;
    }
    result = FillImageBuffer(reinterpret_cast<const std::uint8_t*>(svg.constData()),
                             static_cast<std::uint32_t>(svg.size()));
    if (result.IsError())
        return result;
    if (!m_initialized)
        return NotYetInitialized();
    m_preview->SetImageData(reinterpret_cast<const std::uint8_t*>(m_image_buffer.constData()), m_image_size,
                            0, 0, 0);
    OnImageChanged();
    SelectFormatRadio(m_preview->pixelFormat());
    UpdateStatusLine();
    return result;
}

CError CGlintpostDlg::AllocImageBuffer(std::uint32_t size) {
    CError result;
    // The preview reads this buffer in place; it lets go before the bytes change or go away, so that a
    // failed acquisition leaves it showing nothing rather than freed memory.
    m_preview->ReleaseBits();
    if (m_image_buffer.isNull() || m_image_buffer_capacity < size) {
        m_image_buffer = QByteArray();
        m_image_buffer_capacity = size;
        try {
            m_image_buffer = QByteArray(static_cast<qsizetype>(size), '\0');
        } catch (const std::bad_alloc&) {
            m_image_buffer = QByteArray();
            errno = ENOMEM;
            result.SetError();
            result.AddSystemError(0);
        }
        return result;
    }
    m_image_buffer.fill('\0');
    return result;
}

std::uint32_t CGlintpostDlg::CheckAlpha(bool forceOpaque) {
    const std::uint32_t fmt = CheckAlphaBytes(
        std::span(reinterpret_cast<std::uint8_t*>(m_image_buffer.data()), m_image_size), forceOpaque);
    SelectFormatRadio(fmt);
    return fmt;
}

void CGlintpostDlg::SelectFormatRadio(std::uint32_t pixelFormat) {
    radioOf(SuggestedOutputFormat(HasAlpha(pixelFormat)))->setChecked(true);
}

void CGlintpostDlg::ReturnSpareMemory() {
    // Writing through a shared buffer would copy it; the buffer is the window's alone, so that is not
    // expected, and then only the heap's free memory goes back.
    std::span<std::uint8_t> spare;
    if (!m_image_buffer.isNull() && m_image_buffer.isDetached()) {
        spare = std::span(reinterpret_cast<std::uint8_t*>(m_image_buffer.data()),
                          static_cast<std::size_t>(m_image_buffer.size()));
        spare = spare.subspan(std::min<std::size_t>(m_image_size, spare.size()));
    }
    ReturnSparePictureMemory(spare);
}

void CGlintpostDlg::ReportRefusedFile(const QString& path, const CError& reason) {
    kit::ShowError(NamedFailure(path, reason), this, AppName, 0);
}

void CGlintpostDlg::OnImageChanged() {
    m_idle_memory_timer.start();
    m_session.PictureReplaced();
    m_has_image = true;
    m_preview->ClearUploaded();
    m_convert_button->setEnabled(true);
}

void CGlintpostDlg::UpdateStatusLine() {
    const QString status =
        StatusLineText(m_preview->fittedWidth(), m_preview->fittedHeight(), m_preview->fileSize());
    m_status->setText(hasResult() ? statusWithAddress(status) : status);
    m_status->setToolTip(hasResult() ? published()->url : QString());
    FitAnchoredWidth(m_status);
}

QString CGlintpostDlg::statusWithAddress(const QString& status) const {
    const QString withGap = status + QStringLiteral("   ");
    // The room from the progress bar's left edge, which is hidden once the upload has ended, to the
    // status line's right edge, as the narrowest window has it: the line grows to the left to fit
    // its text and keeps that width, so it never reaches past the window's left edge.
    const int room =
        m_status->geometry().right() - m_progress->geometry().left() - (width() - minimumWidth());
    const QFontMetrics metrics(m_status->font());
    return withGap +
           metrics.elidedText(published()->url, Qt::ElideMiddle, room - metrics.horizontalAdvance(withGap));
}

// ---- Panning and the wheel ----

void CGlintpostDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        StartDragOut(event->position().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::MiddleButton) {
        kit::CResizableDialog::mousePressEvent(event);
        return;
    }
    OnMButtonDown(event->position().toPoint());
    event->accept();
}

void CGlintpostDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::MiddleButton) {
        kit::CResizableDialog::mouseReleaseEvent(event);
        return;
    }
    OnMButtonUp();
    event->accept();
}

void CGlintpostDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_panning)
        OnPanMove(event->position().toPoint());
    kit::CResizableDialog::mouseMoveEvent(event);
}

void CGlintpostDlg::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    m_preview->OnMouseWheel(event->modifiers(), angle.y() != 0 ? angle.y() : angle.x());
    kit::CResizableDialog::wheelEvent(event);
}

void CGlintpostDlg::OnMButtonDown(QPoint point) {
    const QRect grabArea =
        PanGrabArea(m_preview->geometry(), m_preview->sourceWidth(), m_preview->sourceHeight());
    if (m_has_image && grabArea.contains(point)) {
        m_pan_last = point;
        m_panning = true;
        m_pan_cursor.Hold(res::LoadCursor(res::IDC_PAN));
    }
    // Captured even when nothing pans, so that the release comes back here wherever it happens.
    grabMouse();
}

void CGlintpostDlg::OnMButtonUp() {
    releaseMouse();
    m_panning = false;
    m_pan_cursor.Release();
}

void CGlintpostDlg::OnPanMove(QPoint point) {
    const int dx = m_pan_last.x() - point.x();
    const int dy = m_pan_last.y() - point.y();
    m_pan_last = point;
    m_preview->PanBy(dx, dy);
}
