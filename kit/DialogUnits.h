#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include <optional>

namespace kit {

// Converts dialog units, the font-relative measure of dialog templates, to pixels. One unit across
// is a quarter of the font's average character width, one unit down an eighth of its height.
class DialogUnits {
public:
    DialogUnits(int baseX, int baseY) : m_base_x(baseX), m_base_y(baseY) {}

    // Base units of a font, measured the way the reference desktop measures its dialog font.
    static DialogUnits fromFont(const QFont& font);
    // Base units of the application font, unless a fixed pair has been set (tests use the
    // reference metrics 6 x 13 to check pixel positions).
    static DialogUnits forApplication();
    static void setApplicationOverride(std::optional<DialogUnits> units);

    int baseX() const { return m_base_x; }
    int baseY() const { return m_base_y; }
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(const QRect& units) const;
    QSize toPixels(const QSize& units) const;

private:
    int m_base_x;
    int m_base_y;
};

// a * b / c rounded half away from zero, as dialog-unit conversion rounds.
int mulDiv(int a, int b, int c);

} // namespace kit
