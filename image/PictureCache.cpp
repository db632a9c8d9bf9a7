#include "image/PictureCache.h"

#include <QFileInfo>

PictureKey FilePictureKey(const QString& path, QSize target, bool smooth) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    PictureKey key;
    key.source = PictureKey::Source::File;
    key.path = path;
    key.fileSize = info.size();
    key.modified = info.lastModified().toMSecsSinceEpoch();
    key.target = target;
    key.smooth = smooth;
    return key;
}

const QImage& CPictureCache::Get(const PictureKey& key, const std::function<QImage()>& make) {
    if (!m_enabled || !(key == m_key)) {
        m_picture = QImage(); // release the old picture before making the new one
        m_picture = make();
        m_key = key;
    }
    return m_picture;
}

void CPictureCache::Put(const PictureKey& key, QImage picture) {
    m_key = key;
    m_picture = std::move(picture);
}

void CPictureCache::Clear() {
    m_key = {};
    m_picture = QImage();
}

void CPictureCache::SetEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled)
        Clear();
}

QImage PrepareForDrawing(const QImage& picture, QSize target, bool smooth) {
    if (picture.isNull() || target.isEmpty())
        return {};
    const QImage sized = picture.size() == target
                             ? picture
                             : picture.scaled(target, Qt::IgnoreAspectRatio,
                                              smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    return sized.convertToFormat(sized.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}
