#include "kit/UrlOpener.h"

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
    if (!address.isEmpty())
        currentOpener()(address);
}

UrlOpener setUrlOpener(UrlOpener opener) {
    UrlOpener previous = currentOpener();
    currentOpener() = opener ? std::move(opener) : UrlOpener(openWithDesktop);
    return previous;
}

} // namespace kit
