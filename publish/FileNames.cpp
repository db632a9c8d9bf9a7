#include "publish/FileNames.h"

#include "base/Guid.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A converted picture's name; with the version-information file beside, every name of the program's.
QRegularExpression namePattern(bool withVersionFile) {
    QStringList extensions;
    for (const OutputFormatRow& row : OutputFormats)
        extensions << QRegularExpression::escape(QString::fromLatin1(row.extension));
    return QRegularExpression(
        QStringLiteral("^(?:[0-9a-f]{32}\\.(?:%1)%2)$")
            .arg(extensions.join(u'|'), withVersionFile ? QStringLiteral("|version_info\\.txt") : QString()));
}

} // namespace

QString NewConvertFileName(OutputFormat format) {
    return NewGuidHex() + u'.' + QString::fromLatin1(RowOf(format).extension);
}

bool IsOwnConvertFile(const QString& name) {
    static const QRegularExpression pattern = namePattern(true);
    return pattern.match(name).hasMatch();
}

bool IsConvertedPictureName(const QString& name) {
    static const QRegularExpression pattern = namePattern(false);
    return pattern.match(name).hasMatch();
}
