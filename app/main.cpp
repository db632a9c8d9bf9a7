#include "app/GlintpostApp.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdlib>

namespace {

// Wayland reports clipboard changes only to the focused window; XWayland reports them all.
void preferX11OnWayland(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0)
            return;
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

int main(int argc, char** argv) {
    preferX11OnWayland(argc, argv);
    QApplication app(argc, argv);
    // Refused or damaged pictures are handled and reported by the program; the libraries' own
    // diagnostics would only reach a terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false\nqt.svg*=false"));
    QApplication::setQuitOnLastWindowClosed(false);
    CGlintpostApp glintpost;
    return glintpost.Run() == -1 ? EXIT_FAILURE : EXIT_SUCCESS;
}
