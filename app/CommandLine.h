#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do by its arguments.
struct CommandLine {
    enum class Action {
        Run,         // open the window, with the picture at path when there is one
        ShowVersion, // print text to standard output and end with status 0
        ShowHelp,    // likewise
        Refuse,      // print text to standard error and end with status 2
    };
    Action action = Action::Run;
    // Absolute; empty when no picture was named.
    QString path;
    QString text;
    int exitStatus = 0;
};

// The exit status of a command line the program does not understand.
inline constexpr int UsageExitStatus = 2;

// Reads the arguments left after the window system has taken its own (the first one is the program).
// A relative path is taken relative to workingDirectory.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingDirectory);

// Whether the arguments only ask for the version or the help, which need no window system.
bool AsksForInformationOnly(const QStringList& arguments);
