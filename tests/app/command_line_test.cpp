#include "app/CommandLine.h"
#include "base/AppStrings.h"

#include <gtest/gtest.h>

#include <optional>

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
    {"HelpNamesTheUploadCommand",
     {"--help"},
     Action::ShowHelp,
     0,
     "",
     "glintpost upload [--format url|html|markdown] [--png|--jpeg|--webp] FILE...\n"},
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

// Before the window system has taken its options, they are accepted and left to it; everything else
// reads as it does afterwards.
struct EarlyCase {
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    QString path;
};

class EarlyCases : public testing::TestWithParam<EarlyCase> {};

TEST_P(EarlyCases, QtOptionsAreLeftToQt) {
    InitAppStrings();
    const EarlyCase& c = GetParam();
    const CommandLine line =
        ParseBeforeWindowSystem(QStringList{"/usr/bin/glintpost"} + c.arguments, "/home/ann/pictures");
    EXPECT_EQ(line.action, c.action) << line.text.toStdString();
    EXPECT_EQ(line.path.toStdString(), c.path.toStdString());
}

const EarlyCase earlyCases[] = {
    {"PlatformWithValue", {"-platform", "xcb", "shot.png"}, Action::Run, "/home/ann/pictures/shot.png"},
    {"PlatformWithEquals", {"-platform=wayland"}, Action::Run, ""},
    {"DisplayAndStyle", {"-display", ":1", "-style", "fusion"}, Action::Run, ""},
    {"QtFlag", {"-reverse", "shot.png"}, Action::Run, "/home/ann/pictures/shot.png"},
    {"UnknownOption", {"-platform", "xcb", "--bogus"}, Action::Refuse, ""},
    {"UnknownSingleDashWord", {"-bogus"}, Action::Refuse, ""},
    {"Version", {"-v"}, Action::ShowVersion, ""},
    {"Help", {"-h"}, Action::ShowHelp, ""},
};

INSTANTIATE_TEST_SUITE_P(, EarlyCases, testing::ValuesIn(earlyCases),
                         [](const testing::TestParamInfo<EarlyCase>& info) { return info.param.name; });

// The upload command: its files in the order given, what it prints and which format it forces; a
// line it cannot run is refused with the usage status, before and after the window system alike.
struct UploadLineCase {
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    QStringList paths;
    const char* output; // the --format value of the copy text printed
    std::optional<OutputFormat> format;
    QString textPart; // found in the text printed; empty: nothing to check
};

class UploadLineCases : public testing::TestWithParam<UploadLineCase> {};

TEST_P(UploadLineCases, FilesOutputAndFormat) {
    InitAppStrings();
    const UploadLineCase& c = GetParam();
    for (const auto parse : {ParseCommandLine, ParseBeforeWindowSystem}) {
        const CommandLine line = parse(QStringList{"/usr/bin/glintpost"} + c.arguments, "/home/ann/pictures");
        EXPECT_EQ(line.action, c.action) << line.text.toStdString();
        EXPECT_EQ(line.exitStatus, c.action == Action::Refuse ? UsageExitStatus : 0);
        QStringList paths;
        for (const UploadFileArgument& file : line.uploads)
            paths.append(file.path);
        EXPECT_EQ(paths, c.paths);
        EXPECT_STREQ(line.output->name, c.output);
        EXPECT_EQ(line.format, c.format);
        if (!c.textPart.isEmpty()) {
            EXPECT_TRUE(line.text.contains(c.textPart)) << line.text.toStdString();
        }
    }
}

const UploadLineCase uploadLineCases[] = {
    {"FilesInOrder",
     {"upload", "b.png", "/tmp/a.jpg", "file:///tmp/my%20shot.png"},
     Action::Upload,
     {"/home/ann/pictures/b.png", "/tmp/a.jpg", "/tmp/my shot.png"},
     "url",
     {},
     ""},
    {"Markdown",
     {"upload", "--format", "markdown", "a.png"},
     Action::Upload,
     {"/home/ann/pictures/a.png"},
     "markdown",
     {},
     ""},
    {"HtmlWithEquals",
     {"upload", "--format=html", "a.png"},
     Action::Upload,
     {"/home/ann/pictures/a.png"},
     "html",
     {},
     ""},
    {"Png",
     {"upload", "--png", "a.jpg"},
     Action::Upload,
     {"/home/ann/pictures/a.jpg"},
     "url",
     OutputFormat::Png,
     ""},
    {"Jpeg",
     {"upload", "a.png", "--jpeg"},
     Action::Upload,
     {"/home/ann/pictures/a.png"},
     "url",
     OutputFormat::Jpeg,
     ""},
    {"Webp",
     {"upload", "--webp", "a.png"},
     Action::Upload,
     {"/home/ann/pictures/a.png"},
     "url",
     OutputFormat::Webp,
     ""},
    {"FileNamedLikeAnOption",
     {"upload", "--", "-a.png"},
     Action::Upload,
     {"/home/ann/pictures/-a.png"},
     "url",
     {},
     ""},
    {"Help", {"upload", "--help"}, Action::ShowHelp, {}, "url", {}, "glintpost upload [options] FILE"},
    {"HelpNamesTheCopyTexts",
     {"upload", "--help"},
     Action::ShowHelp,
     {},
     "url",
     {},
     "  --format <format>  What to print for each picture: url (the default), html or\n"
     "                     markdown.\n"},
    {"HelpNamesEachFormat",
     {"upload", "-h"},
     Action::ShowHelp,
     {},
     "url",
     {},
     "  --png              Convert every picture to PNG.\n"
     "  --jpeg             Convert every picture to JPEG.\n"
     "  --webp             Convert every picture to WebP.\n"},
    {"NoFile", {"upload"}, Action::Refuse, {}, "url", {}, "no picture file to upload"},
    {"UnknownFormat",
     {"upload", "--format", "pdf", "a.png"},
     Action::Refuse,
     {},
     "url",
     {},
     "glintpost upload: 'pdf' is not an output format: give url, html or markdown.\n"},
    {"BothFormats",
     {"upload", "--png", "--jpeg", "a.png"},
     Action::Refuse,
     {},
     "url",
     {},
     "glintpost upload: --png and --jpeg cannot be given together.\n"},
    {"JpegAndWebp",
     {"upload", "--webp", "a.png", "--jpeg"},
     Action::Refuse,
     {},
     "url",
     {},
     "glintpost upload: --jpeg and --webp cannot be given together.\n"},
    {"WindowSystemOption",
     {"upload", "-platform", "xcb", "a.png"},
     Action::Refuse,
     {},
     "url",
     {},
     "Try 'glintpost upload --help'"},
    {"RemoteUrl", {"upload", "https://example.com/a.png"}, Action::Refuse, {}, "url", {}, "not a local file"},
    {"UploadAfterAFile", {"a.png", "upload"}, Action::Refuse, {}, "url", {}, "one picture"},
};

INSTANTIATE_TEST_SUITE_P(, UploadLineCases, testing::ValuesIn(uploadLineCases),
                         [](const testing::TestParamInfo<UploadLineCase>& info) { return info.param.name; });

struct WindowSystemCase {
    const char* name;
    QStringList arguments; // after the program's name
    DisplayEnvironment environment;
    WindowSystem expected;
};

class WindowSystemCases : public testing::TestWithParam<WindowSystemCase> {};

TEST_P(WindowSystemCases, ChosenFromEnvironmentAndLine) {
    const WindowSystemCase& c = GetParam();
    EXPECT_EQ(ChooseWindowSystem(QStringList{"glintpost"} + c.arguments, c.environment), c.expected);
}

const WindowSystemCase windowSystemCases[] = {
    {"QtPlatformVariable", {}, {"wayland", ":0", "wayland-0"}, WindowSystem::AsChosen},
    {"PlatformOption", {"-platform", "offscreen"}, {"", ":0", ""}, WindowSystem::AsChosen},
    {"PlatformOptionWithEquals", {"--platform=wayland"}, {"", ":0", ""}, WindowSystem::AsChosen},
    {"DisplayOnly", {}, {"", ":0", ""}, WindowSystem::X11},
    {"DisplayUnderWayland", {"shot.png"}, {"", ":0", "wayland-0"}, WindowSystem::X11},
    {"WaylandOnly", {}, {"", "", "wayland-0"}, WindowSystem::Wayland},
    {"Neither", {}, {"", "", ""}, WindowSystem::None},
    {"PictureNamedLikeTheOption", {"platform"}, {"", "", ""}, WindowSystem::None},
};

INSTANTIATE_TEST_SUITE_P(, WindowSystemCases, testing::ValuesIn(windowSystemCases),
                         [](const testing::TestParamInfo<WindowSystemCase>& info) {
                             return info.param.name;
                         });

} // namespace
