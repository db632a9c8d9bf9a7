#include "kit/UrlOpener.h"

#include "base/WebAddress.h"

#include <QDesktopServices>
#include <QUrl>

namespace kit {
namespace {

void openWithDesktop(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

UrlOpener& currentOpener() {
    static UrlOpener opener = openWithDesktop;
    return opener;
}

} // namespace

void openUrl(const QString& address) {
    // Stored addresses come from a file anyone with the user's rights may edit: one rule for all.
    if (!address.isEmpty())
        currentOpener()(NormalizeAddress(address));
}

UrlOpener setUrlOpener(UrlOpener opener) {
    UrlOpener previous = currentOpener();
    currentOpener() = opener ? std::move(opener) : UrlOpener(openWithDesktop);
    return previous;
}

} // namespace kit
