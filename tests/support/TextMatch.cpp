#include "tests/support/TextMatch.h"

#include <QRegularExpression>

bool testing_support::matchesWithNumbers(const QString& text, const QString& expected) {
    QString pattern = QRegularExpression::escape(expected);
    pattern.replace(QStringLiteral("\\#"), QStringLiteral("[0-9]+"));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}
