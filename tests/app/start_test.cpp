// The program started where it cannot open a window: it ends with a message and a status that says
// why, never with a crash.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct StartCase {
    const char* name;
    QStringList arguments;
    const char* display; // null: unset
    int exitStatus;
    const char* message; // found on standard error
};

class StartCases : public testing::TestWithParam<StartCase> {};

TEST_P(StartCases, EndsWithStatusAndMessage) {
    const StartCase& c = GetParam();
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    if (c.display)
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(GLINTPOST_EXECUTABLE), c.arguments);
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << error.toStdString();
    EXPECT_EQ(program.exitCode(), c.exitStatus) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
}

const StartCase startCases[] = {
    {"NoDisplayAtAll", {}, nullptr, 1, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    {"UnknownOptionWithoutDisplay", {"--bogus"}, nullptr, 2, "Unknown option 'bogus'"},
    {"UnknownOptionBesideQtsOwn", {"-style", "fusion", "--bogus"}, nullptr, 2, "Try 'glintpost --help'"},
    // A display that is named but not there: Qt's own words, then a failure status instead of abort().
    {"DisplayThatIsNotThere", {}, ":4095", 1, "could not connect to display :4095"},
};

INSTANTIATE_TEST_SUITE_P(, StartCases, testing::ValuesIn(startCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

} // namespace
