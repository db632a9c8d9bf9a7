#include "tests/support/peers/CephRgw.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace test_peers {

namespace {

constexpr const char* EnvVariable = "GLINTPOST_CEPH_ENV";
// Starting Python with botocore alone takes a second or two on a busy machine.
constexpr int HelperTimeoutMs = 60000;

QString HelperScript() {
    return QStringLiteral(GLINTPOST_CEPH_S3_HELPER);
}

QString EnvFileFromEnvironment() {
    const QString path = qEnvironmentVariable(EnvVariable);
    if (path.isEmpty())
        throw std::runtime_error(
            std::string("Ceph RADOS Gateway: ") + EnvVariable +
            " is not set; register the test with glintpost_test(... USES_CEPH) and run it "
            "through ctest, which starts the gateway (fixture ceph_rgw)");
    return path;
}

std::uint16_t PortOf(const QHash<QString, QString>& values, const QString& key) {
    bool ok = false;
    const uint port = values.value(key).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw std::runtime_error("Ceph RADOS Gateway: no valid " + key.toStdString() + " in its env file");
    return static_cast<std::uint16_t>(port);
}

} // namespace

CephRgw::CephRgw() : CephRgw(EnvFileFromEnvironment()) {}

CephRgw::CephRgw(const QString& envFile) : m_env_file(envFile) {
    QFile file(envFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("Ceph RADOS Gateway: cannot read its env file " + envFile.toStdString() +
                                 " (" + file.errorString().toStdString() +
                                 "); did the fixture ceph_rgw start?");
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            m_values.insert(line.left(equals), line.mid(equals + 1));
    }
    for (const char* key : {"DNS_NAME", "ACCESS_KEY", "SECRET_KEY", "OTHER_ACCESS_KEY", "OTHER_SECRET_KEY",
                            "CA_FILE", "CA_DIR", "ACL_BUCKET", "POLICY_BUCKET", "PRIVATE_BUCKET"}) {
        if (value(key).isEmpty())
            throw std::runtime_error(std::string("Ceph RADOS Gateway: no ") + key + " in its env file " +
                                     envFile.toStdString());
    }
    m_http_port = PortOf(m_values, QStringLiteral("HTTP_PORT"));
    m_https_port = PortOf(m_values, QStringLiteral("HTTPS_PORT"));
}

QString CephRgw::httpServer() const {
    return QStringLiteral("%1:%2").arg(dnsName()).arg(m_http_port);
}

QString CephRgw::httpsServer() const {
    return QStringLiteral("%1:%2").arg(dnsName()).arg(m_https_port);
}

void CephRgw::MakeBucket(const QString& name, BucketKind kind) const {
    const char* kindName = kind == BucketKind::Acl      ? "acl"
                           : kind == BucketKind::Policy ? "policy"
                                                        : "private";
    RunHelper({QStringLiteral("bucket"), name, QString::fromLatin1(kindName)}, {});
}

void CephRgw::PutObject(const QString& bucket, const QString& key, const QByteArray& body, bool publicRead,
                        const QString& contentType) const {
    QStringList arguments{QStringLiteral("put"), bucket, key, QStringLiteral("--content-type"), contentType};
    if (publicRead)
        arguments << QStringLiteral("--public-read");
    RunHelper(arguments, body);
}

void CephRgw::RunHelper(const QStringList& arguments, const QByteArray& input) const {
    QProcess helper;
    helper.start(HelperScript(), QStringList{m_env_file} + arguments);
    if (!helper.waitForStarted(HelperTimeoutMs))
        throw std::runtime_error("Ceph RADOS Gateway: cannot start " + HelperScript().toStdString() + ": " +
                                 helper.errorString().toStdString());
    helper.write(input);
    helper.closeWriteChannel();
    if (!helper.waitForFinished(HelperTimeoutMs)) {
        helper.kill();
        helper.waitForFinished();
        throw std::runtime_error("Ceph RADOS Gateway: " + HelperScript().toStdString() + " " +
                                 arguments.join(u' ').toStdString() + " did not finish");
    }
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        throw std::runtime_error("Ceph RADOS Gateway: " + arguments.join(u' ').toStdString() +
                                 " failed: " + helper.readAllStandardError().trimmed().toStdString());
}

} // namespace test_peers
