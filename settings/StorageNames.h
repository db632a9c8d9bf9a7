#pragma once

#include "base/Error.h"
#include "settings/Settings.h"

#include <QString>

// "host" or "host:port" with a port from 1 to 65535: a host name, an IPv4 address or an IPv6
// address in brackets; no scheme, path, user or white space.
bool IsEndpoint(const QString& server);

// S3's naming rule: 3 to 63 lower-case letters, digits, dots and hyphens, starting and ending with a
// letter or a digit, without two dots in a row, and not an IPv4 address.
bool IsBucketName(const QString& bucket);

// The server and the bucket of the settings; a failure names the setting that is wrong. These values
// become a host name and header lines, so nothing else may reach a request.
CError CheckStorageNames(const QString& server, const QString& bucket);
