#include "base/WebAddress.h"

#include <QRegularExpression>

QString NormalizeAddress(const QString& address) {
    static const QRegularExpression webScheme(QStringLiteral("^https?://"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (webScheme.match(address).hasMatch())
        return address;
    return QStringLiteral("http://") + address;
}
