#include "app/CommandLine.h"
#include "app/GlintpostApp.h"
#include "app/UploadCommand.h"
#include "base/AppStrings.h"
#include "image/PictureMemory.h"
#include "resources/desktop/AppId.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace {

// Asks Qt for the window system the environment offers. False, with a message, where there is none.
bool chooseWindowSystem(const QStringList& arguments) {
    const WindowSystem system = ChooseWindowSystem(arguments, {qEnvironmentVariable("QT_QPA_PLATFORM"),
                                                               qEnvironmentVariable("DISPLAY"),
                                                               qEnvironmentVariable("WAYLAND_DISPLAY")});
    if (system == WindowSystem::None) {
        std::fprintf(stderr,
                     "%s: no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set.\n",
                     qPrintable(arguments.value(0).section(u'/', -1)));
        return false;
    }
    if (const QByteArray platform = QtPlatformName(system); !platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    return true;
}

QtMessageHandler qtHandler = nullptr;

// Qt ends the program with abort() when the display it was given cannot be opened: a start that
// cannot show a window ends with Qt's message and a failure status instead, not as a crash.
void endOnFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (qtHandler)
            qtHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::_Exit(EXIT_FAILURE);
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
    case CommandLine::Action::Upload:
        break;
    }
    return -1;
}

QtMessageHandler beforeQuietening = nullptr;

// Qt says this, uncategorised, where it cannot make the rows of a picture, which the program then
// refuses in its own words (image/CheckedImage.h).
void dropPictureAllocationWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QImage: out of memory")))
        return;
    if (beforeQuietening)
        beforeQuietening(type, context, message);
}

// Refused or damaged pictures are handled and reported by the program; the libraries' own
// diagnostics would only reach a terminal.
void quietenPictureLibraries() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false\nqt.svg*=false"));
    beforeQuietening = qInstallMessageHandler(dropPictureAllocationWarning);
}

// The upload command draws pictures, and text in SVG documents needs the fonts of a GUI application;
// Qt's offscreen platform gives one without a display, whatever display there is.
int runUploadCommand(int argc, char** argv, const CommandLine& line) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QGuiApplication app(argc, argv);
    quietenPictureLibraries();
    return RunUploadCommand(line);
}

} // namespace

int main(int argc, char** argv) {
    KeepPictureBuffersOnTheHeap();
    InitAppStrings();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The upload command, the version, the help and a refused line need no display, so they are
    // answered before one is opened.
    const CommandLine early = ParseBeforeWindowSystem(arguments, QDir::currentPath());
    if (early.action == CommandLine::Action::Upload)
        return runUploadCommand(argc, argv, early);
    if (early.action != CommandLine::Action::Run) {
        QCoreApplication core(argc, argv);
        return answer(ParseBeforeWindowSystem(QCoreApplication::arguments(), QDir::currentPath()));
    }
    if (!chooseWindowSystem(arguments))
        return EXIT_FAILURE;
    qtHandler = qInstallMessageHandler(endOnFatalMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(res::AppId));
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    if (const int status = answer(line); status >= 0)
        return status;
    quietenPictureLibraries();
    QApplication::setQuitOnLastWindowClosed(false);
    CGlintpostApp glintpost;
    return glintpost.Run(line.path) == -1 ? EXIT_FAILURE : EXIT_SUCCESS;
}
