#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

// Which picture, at which size, a drawable picture was made from. Files are known by path, size and
// modification time, so that a file that changed on disk is decoded again; clipboard pictures by a
// generation number that changes with every new picture.
struct PictureKey {
    enum class Source { None, Pixels, Vector, File };
    Source source = Source::None;
    QString path;
    qint64 fileSize = 0;
    qint64 modified = 0;
    std::uint64_t generation = 0;
    QSize target;
    bool smooth = false;

    bool operator==(const PictureKey&) const = default;
};

// The key of a file as it is on disk now, or a key with Source::None when the file is not there.
PictureKey FilePictureKey(const QString& path, QSize target, bool smooth);

// Holds the last picture made ready for drawing: decoded and scaled to its target size, so that
// scrolling and repainting only copy pixels.
class CPictureCache {
public:
    // The picture for the key; `make` runs only when the key differs from the held one (or when caching
    // is off). A null picture is held like any other: a damaged file draws nothing until it changes.
    const QImage& Get(const PictureKey& key, const std::function<QImage()>& make);
    void Put(const PictureKey& key, QImage picture);
    void Clear();

    // Turning caching off makes every Get produce its picture anew (for measurements).
    void SetEnabled(bool enabled);

private:
    bool m_enabled = true;
    PictureKey m_key;
    QImage m_picture;
};

// Scales a decoded picture to its target size for drawing: high-quality resampling when the picture
// was fitted, the plain one otherwise. The result is in a format the painter copies without conversion;
// it is null for a null picture or an empty target, and where Qt cannot make it (image/CheckedImage.h).
QImage PrepareForDrawing(const QImage& picture, QSize target, bool smooth);
