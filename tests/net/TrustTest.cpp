#include "net/HttpRequest.h"
#include "settings/VersionCheck.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/peers/CephRgw.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// The gateway's certificate comes from a test CA that the system's store does not know; every
// client of the transport trusts it exactly where the OpenSSL variables name it.

namespace {

using namespace std::chrono_literals;
using test_peers::CephRgw;

const QByteArray VersionFile = QByteArrayLiteral("[CurrentVersion]1.3\r\n[Message]Better pictures.");

// The kind of fault of a GET; none when an answer came, whatever its status.
std::optional<TransportFault> FaultOfGet(const QString& url) {
    try {
        FetchUrl(url, {.connectTimeout = 10s}, CancellationToken());
    } catch (const TransportError& failure) {
        return failure.fault();
    }
    return std::nullopt;
}

TEST(TrustTest, TheTestCaIsTrustedWhereTheOpenSslVariablesNameIt) {
    const struct {
        const char* name;
        bool certFile; // SSL_CERT_FILE names the CA's certificate
        bool certDir;  // SSL_CERT_DIR names a hashed folder holding it
        bool trusted;
    } cases[] = {
        {"SSL_CERT_FILE", true, false, true},
        {"SSL_CERT_DIR", false, true, true},
        {"neither", false, false, false},
    };
    // libcurl's kind of failure, its account of it and what to change, as every client shows it.
    const QString notConnected = QStringLiteral(
        "Error checking the version update .\r\n\tOpen url error.\r\n\t\tIt's not possible connect to "
        "the server. Please try again later.\r\n\t\t\tSSL peer certificate or SSH remote key was not OK: "
        "SSL certificate problem: unable to get local issuer certificate. The authority that signed the "
        "server's certificate is not trusted here: name its certificate file in SSL_CERT_FILE, or add it to "
        "the system's CA store.");

    const CephRgw rgw;
    const QString key = QStringLiteral("trust/version_info.txt");
    rgw.PutObject(rgw.policyBucket(), key, VersionFile);
    QTemporaryDir folder;
    Settings settings;
    settings.m_convert_folder = folder.path() + QLatin1Char('/');
    settings.m_version_url =
        QStringLiteral("https://%1/%2/%3").arg(rgw.httpsServer(), rgw.policyBucket(), key);
    testing_support::ScopedEnvironment loopback;
    // The gateway is on loopback; a proxy from the environment must not take part.
    loopback.set("no_proxy", QStringLiteral("*"));

    for (const auto& c : cases) {
        testing_support::ScopedEnvironment environment;
        environment.unset("SSL_CERT_FILE");
        environment.unset("SSL_CERT_DIR");
        if (c.certFile)
            environment.set("SSL_CERT_FILE", rgw.caFile());
        if (c.certDir)
            environment.set("SSL_CERT_DIR", rgw.caDir());

        // The transport itself, as the storage test's anonymous read uses it.
        EXPECT_EQ(FaultOfGet(QStringLiteral("https://%1/").arg(rgw.httpsServer())),
                  c.trusted ? std::nullopt : std::optional(TransportFault::UnknownIssuer))
            << c.name;

        QString text;
        const CError error = FetchVersionInfo(settings, VersionCheckLimits(), text);
        EXPECT_EQ(error.IsError(), !c.trusted) << c.name << ": " << error.GetText().toStdString();
        EXPECT_EQ(text, c.trusted ? QString::fromLatin1(VersionFile) : QString()) << c.name;
        EXPECT_EQ(error.GetText(), c.trusted ? QString() : notConnected) << c.name;
    }
}

} // namespace
