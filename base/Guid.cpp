#include "base/Guid.h"

#include <QUuid>

QString NewGuidHex() {
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    return id.toString(QUuid::Id128);
}
