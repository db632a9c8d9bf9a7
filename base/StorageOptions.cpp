#include "base/StorageOptions.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString DefaultRegion = QStringLiteral("us-east-1");

// "eu-west-1", "us-gov-west-1": what follows "s3" names a region only in this form
// ("s3-accelerate" and "s3-external-1" do not).
QString regionOrDefault(const QString& label) {
    static const QRegularExpression region(QStringLiteral("^[a-z]{2}(-gov)?-[a-z]+-[0-9]+$"));
    return region.match(label).hasMatch() ? label : DefaultRegion;
}

// An option that travels as a request header: the header's name, and its value for the options,
// empty when the header is not sent.
struct OptionHeaderRow {
    const char* name;
    QString (*value)(const StorageOptions&);
};

const OptionHeaderRow OptionHeaderRows[] = {
    {"x-amz-acl",
     [](const StorageOptions& o) { return o.publicAcl ? QString::fromLatin1(PublicReadAcl) : QString(); }},
};

} // namespace

RequestHeaders OptionHeaders(const StorageOptions& options) {
    RequestHeaders headers;
    for (const OptionHeaderRow& row : OptionHeaderRows) {
        if (QString value = row.value(options); !value.isEmpty())
            headers.emplace_back(QString::fromLatin1(row.name), std::move(value));
    }
    return headers;
}

QString DerivedRegion(const QString& endpoint) {
    const QString host = endpoint.section(u':', 0, 0).toLower();
    const QString suffix = QStringLiteral(".amazonaws.com");
    if (!host.endsWith(suffix))
        return DefaultRegion;
    const QStringList labels = host.chopped(suffix.size()).split(u'.');
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString& label = labels[i];
        if (label.startsWith(QStringLiteral("s3-")))
            return regionOrDefault(label.mid(3));
        if (label != u"s3")
            continue;
        // "s3", then optionally "dualstack", then the region when there is one.
        qsizetype next = i + 1;
        if (next < labels.size() && labels[next] == u"dualstack")
            ++next;
        return next < labels.size() ? regionOrDefault(labels[next]) : DefaultRegion;
    }
    return DefaultRegion;
}

QString SigningRegion(const StorageOptions& options, const QString& endpoint) {
    return options.region.isEmpty() ? DerivedRegion(endpoint) : options.region;
}
