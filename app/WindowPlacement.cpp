#include "app/WindowPlacement.h"

#include <algorithm>

namespace {

qint64 area(const QRect& rect) {
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

} // namespace

QRect PlaceToSave(const ClosingWindow& window) {
    if (!window.maximized)
        return window.place;
    return QRect(window.normal.topLeft() - window.contentOffset, window.normal.size());
}

WindowPlacement PlaceWindow(const QRect& saved, const QList<QRect>& screens) {
    WindowPlacement placement{saved.size(), std::nullopt};
    if (screens.isEmpty())
        return placement;

    const QRect titleBar(saved.topLeft(), QSize(saved.width(), TitleBarHeight));
    const QRect* screen = nullptr;
    qint64 bestArea = 0;
    for (const QRect& candidate : screens) {
        const QRect grip = titleBar.intersected(candidate);
        if (grip.width() >= MinGripWidth && grip.height() >= MinGripHeight && area(grip) > bestArea) {
            bestArea = area(grip);
            screen = &candidate;
        }
    }
    if (screen)
        placement.position = saved.topLeft();
    else
        screen = &screens.first();

    const int maxWidth = screen->width();
    const int maxHeight = std::max(1, screen->height() - TitleBarHeight);
    if (placement.size.width() > maxWidth) {
        placement.size.setWidth(maxWidth);
        if (placement.position)
            placement.position->setX(screen->left());
    }
    if (placement.size.height() > maxHeight) {
        placement.size.setHeight(maxHeight);
        if (placement.position)
            placement.position->setY(screen->top());
    }
    return placement;
}
