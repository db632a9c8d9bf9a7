#include "preview/StaticBitmap.h"

#include "base/Folders.h"
#include "base/OutputFormat.h"
#include "image/CheckedImage.h"
#include "image/Conversion.h"
#include "image/Decoder.h"
#include "image/Encoder.h"
#include "image/Fitting.h"
#include "image/Panning.h"
#include "image/VectorPicture.h"
#include "preview/DragBadge.h"
#include "resources/pixmaps/RawPictures.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int HorzBarId = 1002;
constexpr int VertBarId = 1001;
constexpr int WheelNotch = 120;
constexpr int BarSizeTolerance = 3;

// The bars leave the wheel to the main window, which scrolls by a tenth of the hidden extent
// wherever the pointer is.
class CPreviewScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

QImage rawPicture(const char* type) {
    const res::RawPicture raw = res::FindRawPicture(type, res::IDR_RAW_PICTURE);
    return QImage(raw.bytes.data(), raw.width, raw.height, raw.width * 4, QImage::Format_ARGB32);
}

const QImage& gridTile() {
    static const QImage tile = rawPicture("PNG_GRID");
    return tile;
}

const QImage& dragBadge() {
    static const QImage badge = rawPicture("PNG_DRAG");
    return badge;
}

// A rectangle given by its edges, right and bottom exclusive.
QRect fromEdges(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QString singleLocalFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    return urls.first().toLocalFile();
}

const QImage& noPicture() {
    static const QImage none;
    return none;
}

} // namespace

CStaticBitmap::CStaticBitmap(QWidget* parent) : QFrame(parent), m_badge(new CDragBadge(this)) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
}

void CStaticBitmap::setText(const QString& text) {
    m_text = text;
    update();
}

// ---- Taking pictures ----

void CStaticBitmap::SetImageData(const std::uint8_t* bytes, std::uint32_t size, int width, int height,
                                 std::uint32_t fmt, const QColorSpace& colorSpace) {
    m_bits = bytes;
    m_bits_size = size;
    m_color_space = colorSpace;
    if (width == 0 && height == 0 && fmt == 0) {
        m_is_metafile = true;
        m_pixel_format = VectorPicturePixelFormat;
        const QSize vectorSize = VectorPictureSize(VectorBytes());
        m_source_width = vectorSize.width();
        m_source_height = vectorSize.height();
    } else {
        m_is_metafile = false;
        m_source_width = width;
        m_source_height = height;
        m_pixel_format = fmt;
    }
    m_dropped_path.clear();
    ResetForNewPicture();
    FitToMaxSize();
    UpdateScrollBars();
    update();
}

CError CStaticBitmap::LoadDroppedFile(const QString& path) {
    const DecodedImage decoded = DecodeImageFile(path);
    if (decoded.image.isNull())
        return ErrorWithText(decoded.errorText);
    // Made ready for the first paint before anything changes, so that a picture Qt cannot draw leaves
    // the one on show.
    const FittedSize fitted = ::FitToMaxSize(decoded.image.width(), decoded.image.height(), maxImageSize());
    const QSize target(fitted.width, fitted.height);
    QImage drawable = PrepareForDrawing(decoded.image, target, fitted.scaled);
    if (CError made = CheckMadePicture(drawable, decoded.image.size()); made.IsError())
        return made;
    m_dropped_path = path;
    m_is_metafile = false;
    m_bits = nullptr;
    m_bits_size = 0;
    m_color_space = QColorSpace(); // the file's own comes with it each time it is decoded
    m_source_width = decoded.image.width();
    m_source_height = decoded.image.height();
    m_pixel_format = PixelFormatOfDecoded(decoded.image);
    ResetForNewPicture();
    FitToMaxSize();
    UpdateScrollBars();
    m_cache.Put(FilePictureKey(m_dropped_path, target, m_scaled), std::move(drawable));
    if (m_owner) {
        m_owner->OnImageChanged();
        m_owner->UpdateStatusLine();
        m_owner->SelectFormatRadio(m_pixel_format);
    }
    update();
    return {};
}

void CStaticBitmap::RefitToMaxSize() {
    if (!m_owner || !m_owner->HasImage())
        return;
    ResetView();
    FitToMaxSize();
    UpdateScrollBars();
    m_owner->OnImageChanged();
    m_owner->UpdateStatusLine();
    update();
}

int CStaticBitmap::maxImageSize() const {
    return m_owner ? m_owner->MaxImageSize() : INT_MAX;
}

void CStaticBitmap::FitToMaxSize() {
    const FittedSize fitted = ::FitToMaxSize(m_width, m_height, maxImageSize());
    m_width = fitted.width;
    m_height = fitted.height;
    m_scaled = fitted.scaled;
}

void CStaticBitmap::ReleaseBits() {
    if (!m_bits)
        return;
    m_bits = nullptr;
    m_bits_size = 0;
    m_color_space = QColorSpace();
    m_is_metafile = false;
    m_source_width = m_source_height = 0;
    m_scaled = false;
    ResetForNewPicture();
    if (m_scroll_bars_created)
        UpdateScrollInfo();
    update();
}

void CStaticBitmap::ResetForNewPicture() {
    m_file_size = 0;
    m_converted_path.clear();
    m_uploaded = false;
    m_drag_rect = QRect();
    PlaceBadge();
    ++m_generation;
    m_cache.Clear();
    m_in_place = QImage();
    ResetView();
}

void CStaticBitmap::ResetView() {
    m_hscroll_pos = m_vscroll_pos = 0;
    m_width = m_source_width;
    m_height = m_source_height;
    m_hbar_height = m_vbar_width = 0;
    // The bars would otherwise carry the old picture's position over to the new one.
    for (QScrollBar* bar : {m_hscroll, m_vscroll}) {
        if (bar) {
            const QSignalBlocker blocker(bar);
            bar->setValue(0);
        }
    }
}

void CStaticBitmap::UpdateScrollBars() {
    if (m_scroll_bars_created) {
        UpdateScrollInfo();
        return;
    }
    m_scroll_bars_created = true;
    CreateScrollBars();
}

QByteArray CStaticBitmap::VectorBytes() const {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(m_bits),
                                   static_cast<qsizetype>(m_bits_size));
}

// ---- Dropped files ----

void CStaticBitmap::dragEnterEvent(QDragEnterEvent* event) {
    if (singleLocalFile(*event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void CStaticBitmap::dropEvent(QDropEvent* event) {
    if (OnDropFiles(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool CStaticBitmap::OnDropFiles(const QMimeData& data) {
    const QString path = singleLocalFile(data);
    if (path.isEmpty())
        return false;
    const CError error = LoadDroppedFile(path);
    if (!error.IsError())
        return true;
    // Told after the drop has ended: a message box inside the drop would keep the other program's
    // drag waiting for its answer until the box is closed.
    QTimer::singleShot(0, this, [this, path, error] {
        if (m_owner)
            m_owner->ReportRefusedFile(path, error);
    });
    return false;
}

// ---- Conversion ----

QImage CStaticBitmap::SourcePicture() const {
    if (m_bits) {
        QImage rows(m_bits, m_source_width, m_source_height, m_source_width * 4,
                    RowFormatFor(m_pixel_format));
        rows.setColorSpace(m_color_space); // a view of the rows stays one: this copies nothing
        return rows;
    }
    return DecodeImageFile(m_dropped_path).image;
}

CError CStaticBitmap::Convert(const QString& path, const QString& mime, std::uint32_t quality,
                              QImage* written) {
    CError result;
    if (m_owner) {
        const CError folderError = MakeConvertFolder(m_owner->ConvertFolder());
        (void)folderError; // a folder that cannot be made shows as the save error below
    }
    if (!HasPicture()) {
        result.SetError();
        result.AddText(QStringLiteral("Clipboard image error."));
        return result;
    }

    // A dropped file is read anew: it may have gone or changed since it was dropped.
    const DecodedImage dropped = m_bits ? DecodedImage() : DecodeImageFile(m_dropped_path);
    const QSize target(m_width, m_height);
    m_converted_path.clear();
    m_converted_mime.clear();
    PlaceBadge();
    if (!m_bits && dropped.image.isNull())
        return NamedFailure(m_dropped_path, ErrorWithText(dropped.errorText));
    QImage picture;
    result = m_is_metafile ? VectorConversionPicture(VectorBytes(), target, mime, picture)
                           : ConversionPicture(m_bits ? SourcePicture() : dropped.image, m_pixel_format,
                                               target, mime, m_scaled, picture);
    if (result.IsError())
        return result;

    result = WriteConversion(picture, path, mime, quality, m_file_size);
    if (result.IsError())
        return result;
    m_converted_path = path;
    m_converted_mime = mime;
    if (written)
        *written = picture;
    PlaceBadge();
    update();
    return result;
}

void CStaticBitmap::DiscardConversion() {
    m_file_size = 0;
    m_converted_path.clear();
    m_uploaded = false;
    PlaceBadge();
    update();
}

void CStaticBitmap::MarkUploaded() {
    m_uploaded = true;
    PlaceBadge();
    update();
}

void CStaticBitmap::ClearUploaded() {
    m_uploaded = false;
    PlaceBadge();
}

QRect CStaticBitmap::BadgeRect() const {
    const QRect area = PaintArea();
    const int cx = (area.left() + area.left() + area.width()) / 2;
    const int cy = (area.top() + area.top() + area.height()) / 2;
    return QRect(cx - BadgeWidth / 2, cy - BadgeHeight / 2, BadgeWidth, BadgeHeight);
}

void CStaticBitmap::PlaceBadge() {
    if (!BadgeShown()) {
        m_badge->hide();
        return;
    }
    m_badge->setGeometry(BadgeRect().translated(contentsRect().topLeft()));
    m_badge->show();
    // Above the scroll bars, as the badge is painted over the picture.
    m_badge->raise();
}

// ---- Scroll bars ----

void CStaticBitmap::CreateScrollBars() {
    auto makeBar = [this](Qt::Orientation orientation, int id) {
        auto* bar = new CPreviewScrollBar(orientation, this);
        bar->setProperty("controlId", id);
        bar->setGeometry(5, 5, 95, 25);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &CStaticBitmap::OnBarMoved);
        return bar;
    };
    m_hscroll = makeBar(Qt::Horizontal, HorzBarId);
    m_vscroll = makeBar(Qt::Vertical, VertBarId);
    UpdateScrollInfo();
}

QRect CStaticBitmap::OuterRect() const {
    return QRect(-contentsRect().topLeft(), size());
}

void CStaticBitmap::UpdateScrollInfo() {
    if (!m_hscroll || !m_vscroll)
        return;
    const QRect r = OuterRect();
    auto configure = [](QScrollBar* bar, int extent, int page) {
        const QSignalBlocker blocker(bar);
        page = std::max(page, 0);
        bar->setPageStep(page);
        // The last position shows the final page, as a bar over 0..extent with this page does.
        bar->setRange(0, std::max(0, extent - page + 1));
    };
    configure(m_vscroll, m_height, r.height() - (r.width() - BarSizeTolerance < m_width ? BarAllowance : 0));
    configure(m_hscroll, m_width, r.width() - (r.height() - BarSizeTolerance < m_height ? BarAllowance : 0));
    UpdateScrollBarState(r);
    PositionScrollBars(r);
}

void CStaticBitmap::UpdateScrollBarState(const QRect& r) {
    if (!m_hscroll || !m_vscroll)
        return;
    if (m_width > r.width()) {
        m_hwheel_step = (m_width - r.width()) / 10;
        m_hscroll->setEnabled(true);
        m_hscroll->show();
        m_hscroll_pos = m_hscroll->value();
        m_hbar_height = BarAllowance;
    } else {
        m_hscroll->hide();
        m_hscroll_pos = 0;
        m_hbar_height = 0;
    }
    if (m_height > r.height()) {
        m_vwheel_step = (m_height - r.height()) / 10;
        m_vscroll->setEnabled(true);
        m_vscroll->show();
        m_vscroll_pos = m_vscroll->value();
        m_vbar_width = BarAllowance;
    } else {
        m_vscroll->hide();
        m_vscroll_pos = 0;
        m_vbar_width = 0;
    }
}

void CStaticBitmap::PositionScrollBars(const QRect& r) {
    if (!m_hscroll || !m_vscroll)
        return;
    const int left = r.left(), top = r.top();
    const int right = r.left() + r.width(), bottom = r.top() + r.height();
    const bool across = m_width > r.width() - m_hbar_height;
    const bool down = m_height > r.height() - m_vbar_width;
    // Child widgets are not clipped to the area inside the edge, so the bars are kept within it.
    const QRect client(QPoint(0, 0), contentsRect().size());
    auto place = [&](QScrollBar* bar, const QRect& rect) {
        bar->setGeometry(rect.intersected(client).translated(contentsRect().topLeft()));
    };
    if (across && down) {
        place(m_hscroll, fromEdges(left, bottom - BarAllowance, right - BarAllowance, bottom - 1));
        place(m_vscroll, fromEdges(right - BarAllowance, top, right - 1, bottom - BarAllowance));
    } else if (across) {
        place(m_hscroll, fromEdges(left, bottom - BarAllowance, right - 1, bottom - 1));
    } else if (down) {
        place(m_vscroll, fromEdges(right - BarAllowance, top, right - 1, bottom - 1));
    }
    if (m_owner)
        m_owner->ShowCornerBox(across && down);
}

void CStaticBitmap::OnBarMoved() {
    UpdateScrollBarState(OuterRect());
    update();
}

bool CStaticBitmap::OnMouseWheel(Qt::KeyboardModifiers modifiers, int delta) {
    if (!m_scroll_bars_created || !m_hscroll || !m_vscroll || delta == 0)
        return true;
    if ((delta < 0) != (m_wheel_delta < 0))
        m_wheel_delta = 0;
    m_wheel_delta += delta;
    if (std::abs(m_wheel_delta) < WheelNotch)
        return true;
    m_wheel_delta = 0;
    const bool across = modifiers.testFlag(Qt::ShiftModifier);
    QScrollBar* bar = across ? m_hscroll : m_vscroll;
    const int step = across ? m_hwheel_step : m_vwheel_step;
    bar->setValue(bar->value() + (delta < 0 ? step : -step));
    return true;
}

void CStaticBitmap::ScrollBy(int dx, int dy) {
    if (!m_scroll_bars_created || !m_hscroll || !m_vscroll)
        return;
    // Only the bars move: the caller has set the offsets itself.
    const QSignalBlocker hBlocker(m_hscroll);
    const QSignalBlocker vBlocker(m_vscroll);
    m_hscroll->setValue(m_hscroll->value() + dx);
    m_vscroll->setValue(m_vscroll->value() + dy);
}

void CStaticBitmap::PanBy(int dx, int dy) {
    m_hscroll_pos = ClampPanOffset(m_hscroll_pos + dx, m_width, width());
    m_vscroll_pos = ClampPanOffset(m_vscroll_pos + dy, m_height, height());
    ScrollBy(dx, dy);
    update();
}

void CStaticBitmap::resizeEvent(QResizeEvent* event) {
    if (m_scroll_bars_created)
        UpdateScrollInfo();
    PlaceBadge();
    QFrame::resizeEvent(event);
}

// ---- Painting ----

void CStaticBitmap::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (!HasPicture()) {
        painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
        return;
    }
    DrawPreview(painter);
}

QRect CStaticBitmap::PaintArea() const {
    QSize area = contentsRect().size();
    const bool wider = m_width > area.width();
    const bool taller = m_height > area.height();
    if (wider)
        area.rheight() -= BarThickness;
    if (taller)
        area.rwidth() -= BarThickness;
    return QRect(QPoint(0, 0), area);
}

const QImage& CStaticBitmap::DrawablePicture(bool& checkerboard) {
    const QSize target(m_width, m_height);
    const QString& file = !m_converted_path.isEmpty() ? m_converted_path : m_dropped_path;
    checkerboard = !m_converted_path.isEmpty() ? KeepsAlpha(m_converted_mime) : HasAlpha(m_pixel_format);
    if (!file.isEmpty()) {
        const PictureKey key = FilePictureKey(file, target, m_scaled);
        if (key.source == PictureKey::Source::None)
            return noPicture(); // the file is gone
        return m_cache.Get(key,
                           [&] { return PrepareForDrawing(DecodeImageFile(file).image, target, m_scaled); });
    }
    PictureKey key;
    key.generation = m_generation;
    key.target = target;
    key.smooth = m_scaled;
    if (m_is_metafile) {
        key.source = PictureKey::Source::Vector;
        return m_cache.Get(key, [&] { return RenderVectorPicture(VectorBytes(), target); });
    }
    if (target == QSize(m_source_width, m_source_height)) {
        m_in_place = SourcePicture();
        return m_in_place;
    }
    key.source = PictureKey::Source::Pixels;
    return m_cache.Get(key, [&] { return PrepareForDrawing(SourcePicture(), target, m_scaled); });
}

void CStaticBitmap::DrawPreview(QPainter& painter) {
    const QRect area = PaintArea();
    if (area.isEmpty())
        return;
    painter.translate(contentsRect().topLeft());
    painter.setClipRect(area);

    bool checkerboard = false;
    const QImage& picture = DrawablePicture(checkerboard);
    if (checkerboard)
        painter.fillRect(area, QBrush(gridTile()));
    else
        painter.fillRect(area, palette().color(QPalette::Button));
    if (!picture.isNull())
        painter.drawImage(QPoint(-m_hscroll_pos, -m_vscroll_pos), picture);

    if (BadgeShown()) {
        m_drag_rect = BadgeRect();
        painter.drawImage(m_drag_rect.topLeft(), dragBadge());
    }
}
