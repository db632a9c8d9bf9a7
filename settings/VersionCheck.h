#pragma once

#include "base/Error.h"
#include "net/HttpRequest.h"
#include "settings/Settings.h"

#include <QString>

// Bounds of the version download: it runs on the user-interface thread, so a silent server must
// not hold the program, and a version file is a few hundred bytes, so anything far larger is not one.
TransferLimits VersionCheckLimits();

// Fetches the version-information file with an HTTP GET into the convert folder, whatever the
// status, and reads it as UTF-8 into text. The user agent is the application name. With no address
// configured there is nothing to check: no error and no text.
CError FetchVersionInfo(const Settings& settings, const TransferLimits& limits, QString& text);
