#pragma once

#include <QByteArray>
#include <QString>

namespace test_peers {

struct Fetched {
    long status = 0; // 0 when no answer came
    QByteArray contentType;
    QByteArray body;
};

// A plain anonymous GET, as a browser fetches the public address of a picture. Names under
// "localhost" resolve to loopback. An HTTPS address is checked against the CA certificates in
// `caFile` (PEM) when given, else against the system's.
Fetched HttpGet(const QString& url, const QString& caFile = {});

} // namespace test_peers
