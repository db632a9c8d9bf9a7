// The program itself answering its command line: the exit status, and which stream the text goes to.
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ProgramCase {
    const char* name;
    QStringList arguments;
    int exitStatus;
    QByteArray out; // standard output, whole or, with outStartOnly, its start
    bool outStartOnly;
    QByteArray err;
};

class ProgramCommandLine : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramCommandLine, ExitStatusAndStream) {
    const ProgramCase& c = GetParam();
    QProcess program;
    program.start(QStringLiteral(GLINTPOST_EXECUTABLE), c.arguments);
    ASSERT_TRUE(program.waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitStatus);
    const QByteArray out = program.readAllStandardOutput();
    if (c.outStartOnly) {
        EXPECT_TRUE(out.startsWith(c.out)) << out.toStdString();
    } else {
        EXPECT_EQ(out, c.out);
    }
    EXPECT_EQ(program.readAllStandardError(), c.err);
}

const ProgramCase programCases[] = {
    {"Version", {"--version"}, 0, "Glintpost Version 1.21\n", false, ""},
    {"Help", {"--help"}, 0, "Usage: ", true, ""},
    {"UnknownOption",
     {"--bogus"},
     2,
     "",
     false,
     "glintpost: Unknown option 'bogus'.\nTry 'glintpost --help' for more information.\n"},
    {"TwoPictures",
     {"a.png", "b.png"},
     2,
     "",
     false,
     "glintpost: only one picture can be opened at a time.\nTry 'glintpost --help' for more information.\n"},
    {"UploadHelp", {"upload", "--help"}, 0, "Usage: glintpost upload [options] FILE...\n", true, ""},
    {"UploadWithoutFile",
     {"upload"},
     2,
     "",
     false,
     "glintpost upload: no picture file to upload.\nTry 'glintpost upload --help' for more information.\n"},
};

INSTANTIATE_TEST_SUITE_P(, ProgramCommandLine, testing::ValuesIn(programCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

} // namespace
