#pragma once

#include <QString>

// An address as it is opened: http and https addresses stay as they are, anything else gets
// "http://" in front, so that no other scheme (file:, a custom handler) is ever opened.
QString NormalizeAddress(const QString& address);
