#pragma once

#include "base/Error.h"

#include <QString>

// "host" or "host:port" with a port from 1 to 65535: a host name, an IPv4 address or an IPv6
// address in brackets; no scheme, path, user or white space.
bool IsEndpoint(const QString& server);

// S3's naming rule for buckets, as the failure texts of the checks below state it for the user; and
// never two dots in a row, nor an IPv4 address.
bool IsBucketName(const QString& bucket);

// The server and the bucket of the settings; a failure names the setting that is wrong. These values
// become a host name and header lines, so nothing else may reach a request.
CError CheckStorageNames(const QString& server, const QString& bucket);

// The same rules for the storage dialog's fields, in the dialog's words.
CError CheckEnteredNames(const QString& server, const QString& bucket);
