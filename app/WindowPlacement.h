#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// Where the main window opens, from the place it had when it last closed.
struct WindowPlacement {
    QSize size;
    // None: the window is placed as on its first run.
    std::optional<QPoint> position;

    bool operator==(const WindowPlacement&) const = default;
};

// What a window manager's title bar is taken to cover above the window's contents; the saved position
// is the outer top-left corner, the saved size that of the contents.
inline constexpr int TitleBarHeight = 24;
// How much of the title bar must show on a screen for the user to take hold of it.
inline constexpr int MinGripWidth = 32;
inline constexpr int MinGripHeight = 8;

// The window as it closes.
struct ClosingWindow {
    QRect place;          // its outer top-left corner and the size of its contents
    bool maximized;       // or full screen
    QRect normal;         // where its contents go when it is restored: QWidget::normalGeometry()
    QPoint contentOffset; // from the outer top-left corner to that of the contents
};

// The place to save as the window closes: where it is, or, for a maximised or full-screen window, the
// place it comes back to, so that the next start does not open it as large as the screen.
QRect PlaceToSave(const ClosingWindow& window);

// saved: the window's outer top-left corner and its size when it closed. screens: the area each
// screen leaves to windows, the one a new window opens on first. A position whose title bar no screen
// shows (a monitor has gone) is dropped; a size larger than its screen is cut down to it, and the
// window then starts at that screen's edge.
WindowPlacement PlaceWindow(const QRect& saved, const QList<QRect>& screens);
