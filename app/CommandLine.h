#pragma once

#include "base/OutputFormat.h"
#include "publish/CopyData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The picture files the upload command is given, in the order given.
struct UploadFileArgument {
    QString name; // as the command line gave it, for messages
    QString path; // absolute
};

// What the program was asked to do by its arguments.
struct CommandLine {
    enum class Action {
        Run,         // open the window, with the picture at path when there is one
        ShowVersion, // print text to standard output and end with status 0
        ShowHelp,    // likewise
        Refuse,      // print text to standard error and end with status 2
        Upload,      // "upload": upload the files without a window
    };
    Action action = Action::Run;
    // Absolute; empty when no picture was named.
    QString path;
    QString text;
    int exitStatus = 0;

    // The upload command's files and choices.
    std::vector<UploadFileArgument> uploads;
    // The copy text printed for each picture, as the window's copy command gives it; never null.
    const CopyEntry* output = &LinkCopyEntry();
    // The format every file is converted to; the one suggested for each picture when unset.
    std::optional<OutputFormat> format;
};

// The subcommand that uploads files without a window; it comes first on the command line.
inline constexpr const char* UploadCommandName = "upload";

// The exit status of a command line the program does not understand.
inline constexpr int UsageExitStatus = 2;

// Reads the arguments left after the window system has taken its own (the first one is the program).
// A relative path is taken relative to workingDirectory.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDirectory);

// Reads the whole command line before the window system has taken its options, which are accepted
// here and left to it; what is not Run (the version, the help, a refusal) needs no window system.
CommandLine ParseBeforeWindowSystem(const QStringList& arguments, const QString& workingDirectory);

// The window system the program asks Qt for.
enum class WindowSystem {
    AsChosen, // the user named a platform (QT_QPA_PLATFORM or -platform): Qt takes it as it is
    X11,      // DISPLAY is set: xcb, under a Wayland desktop too, where XWayland serves it
    Wayland,  // only WAYLAND_DISPLAY is set
    None,     // neither: there is nothing to show a window on
};

// The variables that choose the window system; empty when unset.
struct DisplayEnvironment {
    QString qpaPlatform; // QT_QPA_PLATFORM
    QString display;     // DISPLAY
    QString waylandDisplay;
};

// Chooses the window system from the environment and the command line (the first argument is the
// program).
WindowSystem ChooseWindowSystem(const QStringList& arguments, const DisplayEnvironment& environment);

// Qt's name of the platform to ask for; empty for AsChosen and None.
QByteArray QtPlatformName(WindowSystem system);
