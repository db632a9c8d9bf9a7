#pragma once

#include "base/Error.h"
#include "image/Decoder.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QMimeData;

inline constexpr const char* VectorPictureMime = "image/svg+xml";
inline constexpr const char* BmpMime = "image/bmp";

enum class ClipboardForm { None, Bitmap, Vector };

struct ClipboardChoice {
    ClipboardForm form = ClipboardForm::None;
    QString mime; // the offered type to read
};

// Picks the picture form from the types the clipboard offers: a raster picture in a type the decoder
// reads comes first (PNG, then BMP, then the others in the order offered), then the vector form.
// Anything else (text, file lists) gives ClipboardForm::None.
ClipboardChoice ChooseClipboardForm(const QStringList& offered, const QList<QByteArray>& decodable);
ClipboardChoice ChooseClipboardForm(const QStringList& offered);

// What tells one clipboard offer from another: the type ChooseClipboardForm picks and a digest of its
// bytes. Empty when the clipboard offers no picture.
QByteArray ClipboardOfferKey(const QMimeData& data);

// True for a 32-bit BI_BITFIELDS bitmap file: such bitmaps come from screen-compatible surfaces whose
// fourth byte is not alpha, so the picture must be treated as opaque.
bool IsOpaqueBitfieldsBmp(const QByteArray& bmpFile);

// A picture taken from the clipboard, ready for the main window's buffer.
struct ClipboardBitmap {
    // Format_ARGB32: blue, green, red, alpha per pixel, top row first, no row gap; in the colour space the
    // picture states, if any.
    QImage rows;
    bool forceOpaque = false;
    // Every fourth byte is 255 because the decoder put it there for a picture without alpha, so the
    // rows count as opaque without a scan.
    bool opaque = false;
};

// Reads the bitmap form: decodes the chosen type into 32-bit rows and applies the BMP header test when
// the clipboard offers a BMP. Fails like an undecodable picture for damaged data, a picture larger
// than the decoder's allocation limit or one whose 32-bit rows cannot be made. With a destination, 32-bit
// pictures are decoded into its memory and the rows read it in place.
CError ReadClipboardBitmap(const QMimeData& data, const QString& mime, ClipboardBitmap& bitmap,
                           const RowsDestination& destination = {});

// Converts any decoded picture into 32-bit rows, blue, green, red, alpha, in place where it can be.
// Fails, leaving a null picture, when Qt cannot make the rows (image/CheckedImage.h).
CError ToBgraRows(QImage& image);
