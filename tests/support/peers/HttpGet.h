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
// "localhost" resolve to loopback.
Fetched HttpGet(const QString& url);

} // namespace test_peers
