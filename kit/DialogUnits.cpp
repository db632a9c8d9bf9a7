#include "kit/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>

#include <cstdlib>

namespace kit {
namespace {
std::optional<DialogUnits> applicationOverride;
}

int mulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

DialogUnits DialogUnits::fromFont(const QFont& font) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    const int averageWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    return DialogUnits(averageWidth, metrics.height());
}

DialogUnits DialogUnits::forApplication() {
    if (applicationOverride)
        return *applicationOverride;
    return fromFont(QApplication::font());
}

void DialogUnits::setApplicationOverride(std::optional<DialogUnits> units) {
    applicationOverride = units;
}

int DialogUnits::toPixelsX(int units) const {
    return mulDiv(units, m_base_x, 4);
}

int DialogUnits::toPixelsY(int units) const {
    return mulDiv(units, m_base_y, 8);
}

QRect DialogUnits::toPixels(const QRect& units) const {
    const int left = toPixelsX(units.left());
    const int top = toPixelsY(units.top());
    const int right = toPixelsX(units.left() + units.width());
    const int bottom = toPixelsY(units.top() + units.height());
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QSize DialogUnits::toPixels(const QSize& units) const {
    return QSize(toPixelsX(units.width()), toPixelsY(units.height()));
}

} // namespace kit
