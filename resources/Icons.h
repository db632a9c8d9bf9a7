#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace res {
QIcon LoadIcon(int id);
QCursor LoadCursor(int id);
QPixmap LoadBitmap(int id);
} // namespace res
