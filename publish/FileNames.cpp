#include "publish/FileNames.h"

#include "base/Guid.h"

#include <QRegularExpression>

QString MakeGuidFileName() {
    return NewGuidHex();
}

bool IsOwnConvertFile(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[0-9a-f]{32}\\.(?:png|jpg)|version_info\\.txt)$"));
    return pattern.match(name).hasMatch();
}
