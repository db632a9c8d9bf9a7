#pragma once

#include <QCursor>
#include <QRect>

// Where a middle-button press starts panning: the part of the preview covered by the picture at its
// source size. A picture smaller than the preview both ways cannot be panned.
QRect PanGrabArea(const QRect& preview, int sourceWidth, int sourceHeight);

// A panning offset after a move: never below 0, never beyond the fitted extent less the preview's
// size plus the 18 pixels of a bar and the edge.
int ClampPanOffset(int offset, int extent, int previewSize);

// Holds an application-wide cursor, for as long as a drag-like operation runs.
class COverrideCursor {
public:
    COverrideCursor() = default;
    ~COverrideCursor() { Release(); }
    COverrideCursor(const COverrideCursor&) = delete;
    COverrideCursor& operator=(const COverrideCursor&) = delete;

    void Hold(const QCursor& cursor);
    void Release();
    bool IsHeld() const { return m_held; }

private:
    bool m_held = false;
};
