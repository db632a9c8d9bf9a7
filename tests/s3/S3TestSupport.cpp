#include "tests/s3/S3TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

S3Target TestTarget(const QString& server, const StorageOptions& options) {
    return {server, QStringLiteral("bkt"), {kAccessKey, kSecretKey}, options};
}

QString TestFiles::Create(const QString& name, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(static_cast<quint32>(size));
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    const QString path = PathOf(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ProgressCalls& RecordedProgress() {
    static ProgressCalls calls;
    return calls;
}

void RecordProgress(std::uint64_t total, std::uint64_t remaining) {
    RecordedProgress().emplace_back(total, remaining);
}

namespace {

// Runs a check script on the raw request; true when it exits 0, its output otherwise.
bool RunSignatureCheck(const char* script, const QByteArray& rawRequest, const QStringList& arguments,
                       QString* complaint) {
    QTemporaryFile request;
    if (!request.open() || request.write(rawRequest) != rawRequest.size() || !request.flush()) {
        *complaint = QStringLiteral("cannot write the request file");
        return false;
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("python3"),
                QStringList{QString::fromUtf8(script), request.fileName()} + arguments);
    if (!check.waitForFinished(60000)) {
        *complaint = QStringLiteral("the check did not run: ") + check.errorString();
        return false;
    }
    *complaint = QString::fromUtf8(check.readAll());
    return check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}

} // namespace

bool BotocoreAcceptsSignature(const QByteArray& rawRequest, const QString& server, const QString& accessKey,
                              const QString& secretKey, QString* complaint) {
    return RunSignatureCheck(GLINTPOST_SIGNATURE_CHECK, rawRequest, {server, accessKey, secretKey},
                             complaint);
}

bool BotocoreAcceptsV4Signature(const QByteArray& rawRequest, const QString& region, const QString& accessKey,
                                const QString& secretKey, QString* complaint) {
    return RunSignatureCheck(GLINTPOST_V4_REQUEST_CHECK, rawRequest, {region, accessKey, secretKey},
                             complaint);
}

uint16_t UnusedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}
