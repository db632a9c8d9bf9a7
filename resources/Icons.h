#pragma once

#include <QCursor>
#include <QIcon>

namespace res {
QIcon LoadIcon(int id);
QCursor LoadCursor(int id);
} // namespace res
