#pragma once

#include <QString>

#include <functional>

namespace kit {

using UrlOpener = std::function<void(const QString& address)>;

// Opens an address with the desktop's default handler; an empty address opens nothing and the
// outcome is not checked.
void openUrl(const QString& address);

// Replaces the opener (tests record the addresses); an empty one restores the desktop's.
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace kit
