#pragma once

#include <QString>

// The application object: fixes the application-wide names and runs the main window.
class CGlintpostApp {
public:
    // Runs the whole program, opening the picture at path (absolute) unless it is empty; returns the
    // main window's result (-1 when its start-up failed). When the program is already running in the
    // session, hands path to it instead and returns 0.
    int Run(const QString& path);
};
