// Test entry point for tests on a headless Wayland desktop that a CTest fixture started: the
// variables in the file named by GLINTPOST_DESKTOP_ENV (WAYLAND_DISPLAY, DISPLAY, XAUTHORITY) take
// the place of the test session's X server before the QApplication opens a display, so that the
// window runs on the desktop's XWayland, as the program does there.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the cases needs no desktop, so that CTest can find them before the fixture runs.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    const char* envFile = std::getenv("GLINTPOST_DESKTOP_ENV");
    std::ifstream variables(envFile ? envFile : "");
    if (!variables) {
        std::fprintf(stderr, "GLINTPOST_DESKTOP_ENV names no desktop's env file\n");
        return EXIT_FAILURE;
    }
    for (std::string line; std::getline(variables, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
