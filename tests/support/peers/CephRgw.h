#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>

namespace test_peers {

// The Ceph RADOS Gateway that the CTest fixture `ceph_rgw` runs for the whole test session
// (tests/support/peers/ceph-rgw): a real S3 server that checks V2 and V4 signatures, ACLs and
// bucket policies, on 127.0.0.1 with plain HTTP and HTTPS. Buckets are reached by virtual host
// under "s3.localhost:PORT" (which resolves to loopback) or path-style; the HTTPS certificate
// comes from a test CA (caFile()). A test program registered with `glintpost_test(... USES_CEPH)`
// finds the fixture's env file through GLINTPOST_CEPH_ENV. All tests of a session share the
// gateway and run in parallel: write objects under keys of your own, and make buckets of your own
// with MakeBucket rather than emptying the shared ones.
class CephRgw {
public:
    enum class BucketKind {
        Acl,     // objects are public when their PUT carries x-amz-acl: public-read
        Policy,  // a bucket policy lets anyone read every object
        Private, // nothing is public
    };

    // Reads the env file that GLINTPOST_CEPH_ENV names, or the given one. Throws
    // std::runtime_error when the variable, the file or one of its keys is missing.
    CephRgw();
    explicit CephRgw(const QString& envFile);

    // The upload server settings: "s3.localhost:PORT".
    QString httpServer() const;
    QString httpsServer() const;
    std::uint16_t httpPort() const { return m_http_port; }
    std::uint16_t httpsPort() const { return m_https_port; }
    QString dnsName() const { return value("DNS_NAME"); }
    // The main user, who owns the buckets below.
    QString accessKey() const { return value("ACCESS_KEY"); }
    QString secretKey() const { return value("SECRET_KEY"); }
    // A second user, who owns none of them.
    QString otherAccessKey() const { return value("OTHER_ACCESS_KEY"); }
    QString otherSecretKey() const { return value("OTHER_SECRET_KEY"); }
    // The test CA's certificate (PEM), to trust the HTTPS port.
    QString caFile() const { return value("CA_FILE"); }
    // A folder holding the test CA alone, hashed for SSL_CERT_DIR.
    QString caDir() const { return value("CA_DIR"); }
    // The shared buckets, one of each kind.
    QString aclBucket() const { return value("ACL_BUCKET"); }
    QString policyBucket() const { return value("POLICY_BUCKET"); }
    QString privateBucket() const { return value("PRIVATE_BUCKET"); }

    // Makes `name` an empty bucket of the kind, owned by the main user: creates it, or empties one
    // that exists. Throws std::runtime_error with the helper's message when that fails.
    void MakeBucket(const QString& name, BucketKind kind) const;
    // Stores an object as the main user, independently of the code under test (signature version
    // 4, path-style). Throws std::runtime_error when that fails.
    void PutObject(const QString& bucket, const QString& key, const QByteArray& body, bool publicRead = false,
                   const QString& contentType = QStringLiteral("application/octet-stream")) const;

private:
    QString value(const char* key) const { return m_values.value(QString::fromLatin1(key)); }
    void RunHelper(const QStringList& arguments, const QByteArray& input) const;

    QString m_env_file;
    QHash<QString, QString> m_values;
    std::uint16_t m_http_port = 0;
    std::uint16_t m_https_port = 0;
};

} // namespace test_peers
