#pragma once

#include <QString>

namespace testing_support {

// Whether the text is the expected one, in which "#" stands for a number that varies from run to
// run: a port, how long libcurl waited, the version of a library that its message names.
bool matchesWithNumbers(const QString& text, const QString& expected);

} // namespace testing_support
