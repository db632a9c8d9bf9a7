#include "publish/FileNames.h"

#include "base/Guid.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QRegularExpression ownNamePattern() {
    QStringList extensions;
    for (const OutputFormatRow& row : OutputFormats)
        extensions << QRegularExpression::escape(QString::fromLatin1(row.extension));
    return QRegularExpression(
        QStringLiteral("^(?:[0-9a-f]{32}\\.(?:%1)|version_info\\.txt)$").arg(extensions.join(u'|')));
}

} // namespace

QString NewConvertFileName(OutputFormat format) {
    return NewGuidHex() + u'.' + QString::fromLatin1(RowOf(format).extension);
}

bool IsOwnConvertFile(const QString& name) {
    static const QRegularExpression pattern = ownNamePattern();
    return pattern.match(name).hasMatch();
}
