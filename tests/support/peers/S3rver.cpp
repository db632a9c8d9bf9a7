#include "tests/support/peers/S3rver.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <stdexcept>

namespace test_peers {

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 5000;

QString Executable() {
    return QStringLiteral(GLINTPOST_PEERS_DIR "/node_modules/.bin/s3rver");
}

} // namespace

S3rver::S3rver(const QString& bucket) : m_bucket(bucket) {
    if (!m_data.isValid())
        throw std::runtime_error("s3rver: no temporary folder for its data");

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(Executable(), {QStringLiteral("--directory"), m_data.path(), QStringLiteral("--address"),
                                   QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0"),
                                   QStringLiteral("--service-endpoint"), QStringLiteral("localhost"),
                                   QStringLiteral("--allow-mismatched-signatures"),
                                   QStringLiteral("--silent"), QStringLiteral("--configure-bucket"), bucket});
    if (!m_process.waitForStarted(kStartTimeoutMs))
        throw std::runtime_error("s3rver: cannot start " + Executable().toStdString() +
                                 " (run scripts/bootstrap)");

    // It announces its port once the bucket exists and it listens. Request logging is off, so
    // nothing more fills the pipe that nobody reads after this.
    const QRegularExpression listening(QStringLiteral("listening on [^\\s]+:(\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        output += m_process.readAll();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = static_cast<uint16_t>(match.captured(1).toUInt());
            return;
        }
    }
    m_process.kill();
    m_process.waitForFinished(kStopTimeoutMs);
    throw std::runtime_error("s3rver did not start: " + output.toStdString());
}

S3rver::~S3rver() {
    m_process.terminate();
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
}

QString S3rver::server() const {
    return QStringLiteral("s3.localhost:%1").arg(m_port);
}

} // namespace test_peers
