#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// What a command run against a keyring in one state (the script keyring-session) printed.
struct SessionOutput {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program with its arguments in a keyring session of the state; without a display unless
// withDisplay, so that nothing can be shown to anybody.
inline void StartInKeyringSession(QProcess& process, const QString& state, const QString& program,
                                  const QStringList& arguments, bool withDisplay = false) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!withDisplay) {
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KeyringSession), QStringList{state, program} + arguments);
}

// Waits for a command started so: every talk with a keyring, in any state, must end by itself.
inline SessionOutput FinishedOutput(QProcess& process) {
    SessionOutput output;
    EXPECT_TRUE(process.waitForFinished(60000)) << "the keyring kept the command waiting";
    output.exitCode = process.exitCode();
    output.out = QString::fromUtf8(process.readAllStandardOutput());
    output.err = QString::fromUtf8(process.readAllStandardError());
    return output;
}
