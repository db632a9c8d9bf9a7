#pragma once

#include <QString>
#include <QStringList>

namespace testing_support {

// Runs xdotool with the arguments against the test's X server and returns what it printed, trimmed.
QString xdotool(const QStringList& arguments);

} // namespace testing_support
