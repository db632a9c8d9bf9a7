// A locked keyring's unlock prompt, shown on the test's X server: answered, the secret is there;
// unanswered, the reading or writing ends when its time is up and says that the keyring is locked.
#include "tests/settings/KeyringSession.h"
#include "tests/support/Xdotool.h"

#include <gtest/gtest.h>

namespace {

using testing_support::xdotool;

struct PromptCase {
    const char* name;
    QStringList probe; // keyring_probe's arguments
    bool answered;     // the password is typed into the prompt
    const char* output;
};

const PromptCase promptCases[] = {
    {"ReadAnswered", {"read", "30000"}, true, "found\nwJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\n\n"},
    {"ReadNotAnswered",
     {"read", "3000"},
     false,
     "locked\n\nThe keyring is locked: its unlock prompt was not answered within 3 seconds.\\r\\n"
     "Please unlock the keyring, then try again.\n"},
    {"WriteAnswered", {"write", "30000", "new secret"}, true, "stored\n\n"},
    {"WriteNotAnswered",
     {"write", "3000", "new secret"},
     false,
     "failed\nThe keyring is locked: its unlock prompt was not answered within 3 seconds.\n"},
};

class KeyringPrompt : public testing::TestWithParam<PromptCase> {};

TEST_P(KeyringPrompt, EndsWhenAnsweredOrWhenItsTimeIsUp) {
    const PromptCase& c = GetParam();
    QProcess probe;
    StartInKeyringSession(probe, "locked", QStringLiteral(KeyringProbe), c.probe, true);
    const QString prompt =
        xdotool({"search", "--sync", "--onlyvisible", "--classname", "gcr-prompter"}).section(u'\n', 0, 0);
    ASSERT_FALSE(prompt.isEmpty()) << "no unlock prompt";
    if (c.answered) {
        xdotool({"windowfocus", "--sync", prompt});
        // The password that keyring-session gave the keyring.
        xdotool({"type", "--delay", "20", "keyring-test-password"});
        xdotool({"key", "Return"});
    }
    const SessionOutput output = FinishedOutput(probe);
    EXPECT_EQ(output.out, QString::fromUtf8(c.output)) << output.err.toStdString();
    EXPECT_TRUE(xdotool({"search", "--onlyvisible", "--classname", "gcr-prompter"}).isEmpty())
        << "the prompt is closed";
}

INSTANTIATE_TEST_SUITE_P(, KeyringPrompt, testing::ValuesIn(promptCases),
                         [](const testing::TestParamInfo<PromptCase>& info) { return info.param.name; });

} // namespace
