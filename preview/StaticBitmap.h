#pragma once

#include "base/Error.h"
#include "image/PictureCache.h"
#include "image/PixelFormat.h"
#include "preview/PreviewOwner.h"

#include <QByteArray>
#include <QColorSpace>
#include <QFrame>
#include <QRect>
#include <QString>

#include <cstdint>

class CDragBadge;
class QMimeData;
class QPainter;
class QScrollBar;

// The preview control: holds the picture taken from the clipboard or from a dropped file, its fitted
// size and the last conversion, paints it over a checkerboard or a plain background, and scrolls it
// with two bars of its own. Coordinates called "client" below are relative to the area inside the
// one-pixel edge.
class CStaticBitmap : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    static constexpr int BarThickness = 16;
    static constexpr int BarAllowance = 17;
    static constexpr int BadgeWidth = 160;
    static constexpr int BadgeHeight = 70;

    explicit CStaticBitmap(QWidget* parent = nullptr);

    // The window asked about sizes and folders and told of changes; none until it is set.
    void SetOwner(PreviewOwner* owner) { m_owner = owner; }

    // The text shown before the first picture.
    void setText(const QString& text);
    QString text() const { return m_text; }

    // Takes a clipboard picture that stays in the caller's buffer: 32-bit rows (blue, green, red,
    // alpha) in the colour space the clipboard's picture stated, or with width, height and format all 0
    // the bytes of a vector picture.
    void SetImageData(const std::uint8_t* bytes, std::uint32_t size, int width, int height, std::uint32_t fmt,
                      const QColorSpace& colorSpace = QColorSpace());
    // Takes the file at path. A file that cannot be read or decoded, or a picture that decodes but that Qt
    // cannot draw, leaves the picture as it was; the error is the reason, without the path.
    CError LoadDroppedFile(const QString& path);
    // Fits the picture again after the maximum size may have changed; keeps the last conversion.
    void RefitToMaxSize();
    void FitToMaxSize();
    // Lets go of the caller's buffer before the caller releases or overwrites it: the control then
    // shows no picture until the next one arrives.
    void ReleaseBits();
    bool HasPicture() const { return m_bits != nullptr || !m_dropped_path.isEmpty(); }

    // Draws the picture at its target size and writes it with the encoder of the MIME type, in the
    // output format of that type (base/OutputFormat.h). A written picture, when asked for, receives the
    // picture as it was encoded; it may use the owner's buffer, so it is only good until the next picture.
    CError Convert(const QString& path, const QString& mime, std::uint32_t quality,
                   QImage* written = nullptr);
    // Forgets the last conversion: the source is shown again, without a file size or the badge.
    void DiscardConversion();
    // The converted file is on the server: the badge shows, and the picture can be dragged out.
    void MarkUploaded();
    // The picture changed since the upload; the conversion itself stays.
    void ClearUploaded();
    // The control over the badge, shown while the badge is: it takes the focus and the badge's tooltip
    // and context menu.
    CDragBadge* badge() const { return m_badge; }

    void CreateScrollBars();
    void UpdateScrollInfo();
    // r is the control's outer rectangle in client coordinates.
    void UpdateScrollBarState(const QRect& r);
    void PositionScrollBars(const QRect& r);
    // One wheel notch scrolls a tenth of the hidden extent, across with Shift held. Deltas smaller than
    // a notch (touchpads) add up to one.
    bool OnMouseWheel(Qt::KeyboardModifiers modifiers, int delta);
    // Moves the bars by the given amounts; the offsets are left to the caller.
    void ScrollBy(int dx, int dy);
    // Moves the picture by the given amounts, within its fitted extent, and the bars with it.
    void PanBy(int dx, int dy);

    // Caching of the drawable picture; off only to measure what it saves.
    void SetPictureCaching(bool enabled) { m_cache.SetEnabled(enabled); }

    // The picture: where its bytes are, its source and fitted sizes.
    const std::uint8_t* bits() const { return m_bits; }
    std::uint32_t bitsSize() const { return m_bits_size; }
    bool isVector() const { return m_is_metafile; }
    std::uint32_t pixelFormat() const { return m_pixel_format; }
    int sourceWidth() const { return m_source_width; }
    int sourceHeight() const { return m_source_height; }
    int fittedWidth() const { return m_width; }
    int fittedHeight() const { return m_height; }
    QString droppedPath() const { return m_dropped_path; }

    // The last conversion.
    QString convertedPath() const { return m_converted_path; }
    QString convertedMime() const { return m_converted_mime; }
    std::uint64_t fileSize() const { return m_file_size; }
    bool isUploaded() const { return m_uploaded; }
    // Client coordinates; empty until the badge is painted.
    QRect dragRect() const { return m_drag_rect; }

    // Scrolling; the bars exist from the first picture on.
    QScrollBar* horizontalScrollBar() const { return m_hscroll; }
    QScrollBar* verticalScrollBar() const { return m_vscroll; }
    int hscrollPos() const { return m_hscroll_pos; }
    int vscrollPos() const { return m_vscroll_pos; }
    int hbarHeight() const { return m_hbar_height; }
    int vbarWidth() const { return m_vbar_width; }
    int vwheelStep() const { return m_vwheel_step; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Takes a drop of exactly one local file; anything else is ignored. A file that cannot be read is
    // refused, and the owner told why.
    bool OnDropFiles(const QMimeData& data);
    int maxImageSize() const;
    void ResetForNewPicture();
    void ResetView();
    void UpdateScrollBars();
    void OnBarMoved();
    QRect OuterRect() const;
    QRect PaintArea() const;
    // Where the badge goes, in client coordinates: the middle of the paint area.
    QRect BadgeRect() const;
    bool BadgeShown() const { return !m_converted_path.isEmpty() && m_uploaded; }
    // Shows the badge's control over the badge while the badge is painted, and hides it otherwise.
    void PlaceBadge();
    void DrawPreview(QPainter& painter);
    const QImage& DrawablePicture(bool& checkerboard);
    QImage SourcePicture() const;
    QByteArray VectorBytes() const;

    PreviewOwner* m_owner = nullptr;

    const std::uint8_t* m_bits = nullptr; // inside the owner's buffer, not owned
    std::uint32_t m_bits_size = 0;
    bool m_is_metafile = false;
    std::uint32_t m_pixel_format = PixelFormat32bppARGB;
    QColorSpace m_color_space; // of the rows at m_bits
    int m_source_width = 0;
    int m_source_height = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_scaled = false;
    QString m_dropped_path;
    QString m_converted_path;
    QString m_converted_mime;
    std::uint64_t m_file_size = 0;
    bool m_uploaded = false;
    QRect m_drag_rect; // client coordinates; empty until the badge is painted
    CDragBadge* m_badge = nullptr;

    QScrollBar* m_hscroll = nullptr;
    QScrollBar* m_vscroll = nullptr;
    bool m_scroll_bars_created = false;
    int m_hscroll_pos = 0;
    int m_vscroll_pos = 0;
    int m_hwheel_step = 0;
    int m_vwheel_step = 0;
    int m_hbar_height = 0;
    int m_vbar_width = 0;

    QString m_text;
    CPictureCache m_cache;
    std::uint64_t m_generation = 0;
    int m_wheel_delta = 0;
    QImage m_in_place; // clipboard rows read in place, when they need no scaling
};
