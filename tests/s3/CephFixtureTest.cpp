/*
 * Uploads one object for each table row, then fetches it through two address forms and expects the
 * same status from both. BucketFor maps the row's kind to a bucket of the fixture, or creates one
 * for Fresh, before the upload takes place. A separate test covers construction from an env file
 * that does not exist.
 */
#include "tests/support/peers/CephRgw.h"
#include "tests/support/peers/HttpGet.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

// The Ceph RADOS Gateway fixture itself: what its helper stores is public exactly where the bucket
// says so, and anonymous readers reach it by virtual host over HTTPS (trusting the test CA) and
// path-style over plain HTTP.

namespace {

using test_peers::CephRgw;

// Holds non-ASCII and line-ending bytes, so a transfer that converts text would fail the
// comparison below.
const QByteArray Body = QByteArrayLiteral("\x89PNG\r\n\x1a\n not really a picture");

enum class Bucket { Acl, Policy, Private, Fresh };

struct AnonymousRead {
    const char* name;
    Bucket bucket;
    // Passed to PutObject. It changes the outcome just in the Acl bucket, 200 against 403; a
    // Private bucket answers 403 either way.
    bool publicRead;
    long status;
};

const AnonymousRead AnonymousReads[] = {
    {"PolicyBucketIsReadable", Bucket::Policy, false, 200},
    {"PrivateBucketRefuses", Bucket::Private, false, 403},
    {"PrivateBucketIgnoresPublicObjectAcl", Bucket::Private, true, 403},
    {"AclBucketWithPublicReadObject", Bucket::Acl, true, 200},
    {"AclBucketWithPrivateObject", Bucket::Acl, false, 403},
    {"FreshPolicyBucketIsReadable", Bucket::Fresh, false, 200},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnonymousRead.
void PrintTo(const AnonymousRead& c, std::ostream* out) {
    *out << c.name;
}

class CephFixtureTest : public testing::TestWithParam<AnonymousRead> {};

QString BucketFor(const CephRgw& rgw, Bucket bucket) {
    switch (bucket) {
    case Bucket::Acl:
        return rgw.aclBucket();
    case Bucket::Policy:
        return rgw.policyBucket();
    case Bucket::Private:
        return rgw.privateBucket();
    case Bucket::Fresh:
        // Leaves the switch to reach the creation below, as would a new enumerator without its own
        // case.
        break;
    }
    const QString name = QStringLiteral("gp-fixture-test-fresh");
    rgw.MakeBucket(name, CephRgw::BucketKind::Policy);
    return name;
}

TEST_P(CephFixtureTest, AnonymousReadOverHttpsAndHttp) {
    const AnonymousRead& c = GetParam();
    const CephRgw rgw;
    const QString bucket = BucketFor(rgw, c.bucket);
    // The row name keeps keys apart, so two rows that use the same bucket do not overwrite each
    // other's object.
    const QString key = QStringLiteral("fixture/%1.png").arg(QString::fromLatin1(c.name));
    rgw.PutObject(bucket, key, Body, c.publicRead, QStringLiteral("image/png"));

    const QString urls[] = {
        QStringLiteral("https://%1.%2/%3").arg(bucket, rgw.httpsServer(), key),
        QStringLiteral("http://%1/%2/%3").arg(rgw.httpServer(), bucket, key),
    };
    for (const QString& url : urls) {
        const test_peers::Fetched fetched = test_peers::HttpGet(url, rgw.caFile());
        EXPECT_EQ(fetched.status, c.status) << url.toStdString();
        // A refused read has no stored bytes to compare, so its status is the whole check.
        if (c.status == 200) {
            EXPECT_EQ(fetched.body, Body) << url.toStdString();
            EXPECT_EQ(fetched.contentType, "image/png") << url.toStdString();
        }
    }
}

// Row names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Buckets, CephFixtureTest, testing::ValuesIn(AnonymousReads),
                         [](const testing::TestParamInfo<AnonymousRead>& info) { return info.param.name; });

TEST(CephRgwTest, MissingEnvFileIsNamed) {
    const QTemporaryDir dir;
    // The temporary directory is new and empty, so this path cannot exist.
    const QString missing = dir.path() + QStringLiteral("/env");
    try {
        CephRgw rgw(missing);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(missing)) << e.what();
    }
}

} // namespace
