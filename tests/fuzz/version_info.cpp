// The version-information file as the start-up check reads it, and the wrapping of its message for
// the update dialog.
#include "settings/VersionInfo.h"

#include "tests/fuzz/FuzzCheck.h"

#include <QRegularExpression>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

// Every output line ends with CR LF, and a line longer than width has no space that could break it:
// none within width, unless the line starts with one, which keeps it whole.
void checkWrapped(const QString& wrapped, int width) {
    FUZZ_CHECK(wrapped.isEmpty() || wrapped.endsWith(QLatin1String("\r\n")));
    for (const QString& line : wrapped.split(QLatin1String("\r\n"))) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
        if (line.size() <= width || line.startsWith(u' '))
            continue;
        const qsizetype space = line.indexOf(u' ', 1);
        FUZZ_CHECK(space < 0 || space > width);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The dialog wraps at 80 columns; other widths reach the corners of the break search.
    const int width = input.ConsumeIntegralInRange(-1, 100);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    // The program takes only valid UTF-8; replacement characters are text like any other here.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));

    Settings settings;
    (void)ParseVersionInfo(text, settings);
    // The dialog opens these: whatever the file says, only as web addresses.
    static const QRegularExpression web(QStringLiteral("^https?://"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QString* address : {&settings.m_home_url, &settings.m_download_url, &settings.m_help_url})
        FUZZ_CHECK(address->isEmpty() || web.match(*address).hasMatch());

    checkWrapped(WrapText(settings.m_message, 80), 80);
    checkWrapped(WrapText(text, width), width);
    return 0;
}
