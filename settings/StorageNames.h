#pragma once

#include "base/Error.h"

#include <QString>

#include <optional>

// "host" or "host:port" with a port from 1 to 65535: a host name, an IPv4 address or an IPv6
// address in brackets; no scheme, path, user or white space.
bool IsEndpoint(const QString& server);

// S3's naming rule for buckets, as the failure text of CheckStorageNames states it for the user; and
// never two dots in a row, nor an IPv4 address.
bool IsBucketName(const QString& bucket);

// The server and the bucket of an account, as stored or as typed into the storage dialog: a failure
// names the dialog's field that is wrong, where the user corrects it, and says what it takes. These
// values become a host name and header lines, so nothing else may reach a request. An endpoint with
// a path is refused on its own: the endpoint is a host and port only.
CError CheckStorageNames(const QString& server, const QString& bucket);

// An endpoint as providers show it, taken down to what the endpoint setting holds.
struct EnteredEndpoint {
    QString server;            // host or host:port; the port only when it is not the scheme's own
    std::optional<bool> https; // the scheme that was taken off, if the text had one

    bool operator==(const EnteredEndpoint&) const = default;
};

// Takes off a leading "http://" or "https://" (in any case), which says the scheme and makes its own
// port go without saying, and one trailing "/". Fails as CheckStorageNames does when what remains
// is not host[:port].
CError ParseEnteredEndpoint(const QString& text, EnteredEndpoint& endpoint);
