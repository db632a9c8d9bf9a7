#include "base/Guid.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(NewGuidHex, ThirtyTwoLowerCaseHexDigitsNewEachTime) {
    const QString first = NewGuidHex();
    const QString second = NewGuidHex();
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    EXPECT_TRUE(hex.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(hex.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
}

} // namespace
