#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace test_peers {

// A real S3-compatible server (s3rver from tests/peers) on 127.0.0.1 and a free port, with one
// bucket created and its data in a temporary folder of its own. Buckets are reached by virtual
// host under the server name "s3.localhost:PORT", which resolves to loopback. s3rver's own
// signature check leaves out the Date header, so mismatched signatures are let through; tests
// check signatures independently. Throws std::runtime_error when the server does not come up;
// stops the server and removes its data in the destructor.
class S3rver {
public:
    explicit S3rver(const QString& bucket = QStringLiteral("glintpost-test"));
    ~S3rver();
    S3rver(const S3rver&) = delete;
    S3rver& operator=(const S3rver&) = delete;

    uint16_t port() const { return m_port; }
    // The upload server setting: "s3.localhost:PORT".
    QString server() const;
    QString bucket() const { return m_bucket; }
    QString dataDir() const { return m_data.path(); }
    // The one key pair that s3rver knows.
    static QString accessKey() { return QStringLiteral("S3RVER"); }
    static QString secretKey() { return QStringLiteral("S3RVER"); }

private:
    QString m_bucket;
    QTemporaryDir m_data;
    QProcess m_process;
    uint16_t m_port = 0;
};

} // namespace test_peers
