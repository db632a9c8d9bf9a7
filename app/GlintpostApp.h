#pragma once

class CGlintpostDlg;

// The application object: fixes the application-wide names and runs the main window.
class CGlintpostApp {
public:
    // Runs the whole program; returns the main window's result (-1 when its start-up failed).
    int Run();

    // The running main window, for code that has no other way to reach it.
    static CGlintpostDlg* MainWindow();
    // Sets the main window for code that runs a window without the application object (tests).
    static void SetMainWindow(CGlintpostDlg* window) { s_main_window = window; }

private:
    static CGlintpostDlg* s_main_window;
};
