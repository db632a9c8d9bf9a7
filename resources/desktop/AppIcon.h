#pragma once

class QPainter;

namespace res {
// The application's picture card, a sun and hills, drawn on a 32-unit grid: scale the painter to
// the size wanted first. The window icon, the About picture and the installed theme icons all come
// from this one drawing.
void DrawAppIcon(QPainter& painter);
} // namespace res
