#pragma once

#include "s3/S3Target.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <utility>
#include <vector>

// Keys shaped like real ones: a 20-character key id and a 40-character secret.
inline const QString kAccessKey = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
inline const QString kSecretKey = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");

// The bucket "bkt" on the server, with the keys above.
S3Target TestTarget(const QString& server, const StorageOptions& options = {});

// Files of given sizes in a folder of their own; the bytes are fixed pseudo-random values.
class TestFiles {
public:
    QString Create(const QString& name, qsizetype size);
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

QByteArray ReadAll(const QString& path);

// Progress calls are recorded here by RecordProgress, a plain function as the client expects.
using ProgressCalls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
ProgressCalls& RecordedProgress();
void RecordProgress(std::uint64_t total, std::uint64_t remaining);

// Whether botocore's signature version 2 signer agrees with the Authorization of a raw request.
bool BotocoreAcceptsSignature(const QByteArray& rawRequest, const QString& server, const QString& accessKey,
                              const QString& secretKey, QString* complaint);

// Whether botocore's signature version 4 signer agrees with a raw request, head and body, as it
// arrived: its payload hash and its Authorization.
bool BotocoreAcceptsV4Signature(const QByteArray& rawRequest, const QString& region, const QString& accessKey,
                                const QString& secretKey, QString* complaint);

// A loopback port on which nothing listens.
uint16_t UnusedPort();
