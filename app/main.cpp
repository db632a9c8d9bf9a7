#include "app/CommandLine.h"
#include "app/GlintpostApp.h"
#include "base/AppStrings.h"
#include "image/PictureMemory.h"
#include "resources/desktop/AppId.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>

#include <cstdio>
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

// Prints what the command line asked for and gives the exit status; -1 when the window is to run.
int answer(const CommandLine& line) {
    switch (line.action) {
    case CommandLine::Action::ShowVersion:
    case CommandLine::Action::ShowHelp:
        std::fputs(qPrintable(line.text), stdout);
        return line.exitStatus;
    case CommandLine::Action::Refuse:
        std::fputs(qPrintable(line.text), stderr);
        return line.exitStatus;
    case CommandLine::Action::Run:
        break;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    KeepPictureBuffersOnTheHeap();
    InitAppStrings();
    {
        // The version and the help need no display; a line with options of the window system is
        // read after the window system has taken them.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        if (AsksForInformationOnly(arguments)) {
            QCoreApplication core(argc, argv);
            return answer(ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath()));
        }
    }

    preferX11OnWayland(argc, argv);
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(res::AppId));
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    if (const int status = answer(line); status >= 0)
        return status;
    // Refused or damaged pictures are handled and reported by the program; the libraries' own
    // diagnostics would only reach a terminal.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false\nqt.svg*=false"));
    QApplication::setQuitOnLastWindowClosed(false);
    CGlintpostApp glintpost;
    return glintpost.Run(line.path) == -1 ? EXIT_FAILURE : EXIT_SUCCESS;
}
