#include "app/CommandLine.h"
#include "base/AppStrings.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

struct LineCase {
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    int exitStatus;
    QString path;
    QString textPart; // found in the text printed; empty: nothing to check
};

class CommandLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, ActionPathAndStatus) {
    InitAppStrings();
    const LineCase& c = GetParam();
    const CommandLine line =
        ParseCommandLine(QStringList{"/usr/bin/glintpost"} + c.arguments, "/home/ann/pictures");
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.exitStatus, c.exitStatus);
    EXPECT_EQ(line.path.toStdString(), c.path.toStdString());
    if (!c.textPart.isEmpty()) {
        EXPECT_TRUE(line.text.contains(c.textPart)) << line.text.toStdString();
    }
}

const LineCase lineCases[] = {
    {"NoArguments", {}, Action::Run, 0, "", ""},
    {"Version", {"--version"}, Action::ShowVersion, 0, "", "Glintpost Version 1.21\n"},
    {"ShortVersion", {"-v"}, Action::ShowVersion, 0, "", "Glintpost Version 1.21\n"},
    {"VersionWinsOverAPath", {"shot.png", "--version"}, Action::ShowVersion, 0, "", "1.21"},
    {"Help", {"--help"}, Action::ShowHelp, 0, "", "--version"},
    {"ShortHelp", {"-h"}, Action::ShowHelp, 0, "", "picture"},
    {"HelpAll", {"--help-all"}, Action::ShowHelp, 0, "", "--help"},
    {"UnknownLongOption", {"--bogus"}, Action::Refuse, 2, "", "Unknown option 'bogus'"},
    {"UnknownShortOption", {"-x", "shot.png"}, Action::Refuse, 2, "", "Unknown option 'x'"},
    {"ErrorPointsToHelp", {"--bogus"}, Action::Refuse, 2, "", "glintpost --help"},
    {"TwoPaths", {"a.png", "b.png"}, Action::Refuse, 2, "", "one picture"},
    {"RelativePath", {"shot.png"}, Action::Run, 0, "/home/ann/pictures/shot.png", ""},
    {"RelativePathUpwards", {"../shot.png"}, Action::Run, 0, "/home/ann/shot.png", ""},
    {"AbsolutePath", {"/tmp/shot.png"}, Action::Run, 0, "/tmp/shot.png", ""},
    {"PathWithSpaces", {"my shot.png"}, Action::Run, 0, "/home/ann/pictures/my shot.png", ""},
    {"PathLikeAnOptionAfterDashes", {"--", "-shot.png"}, Action::Run, 0, "/home/ann/pictures/-shot.png", ""},
    {"FileUrl", {"file:///tmp/my%20shot.png"}, Action::Run, 0, "/tmp/my shot.png", ""},
    {"RemoteUrl", {"https://example.com/shot.png"}, Action::Refuse, 2, "", "not a local file"},
};

INSTANTIATE_TEST_SUITE_P(, CommandLineCases, testing::ValuesIn(lineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

} // namespace
