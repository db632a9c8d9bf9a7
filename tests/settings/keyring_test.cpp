// The keyring in each state it can be met in, from its store and from the upload command: a locked
// keyring, one that is not there and one that does not answer are told apart from one that answered
// that it holds no secret, and none of them keeps the caller waiting. And what else the upload
// command finds at its start: the settings it does not understand.
#include "tests/settings/KeyringSession.h"
#include "tests/support/TempUserStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The secret that keyring-session stores.
const char* const StoredSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

struct ReadCase {
    const char* name;
    const char* state;
    const char* unlockWaitMs;
    const char* outcome;
    const char* secret;
    const char* problem; // "\r\n" between its lines, as keyring_probe prints it
};

const ReadCase readCases[] = {
    {"Unlocked", "unlocked", "0", "found", StoredSecret, ""},
    {"UnlockedWithoutTheSecret", "empty", "0", "none stored", "", ""},
    {"LockedWithoutPrompt", "locked", "0", "locked", "",
     "The keyring is locked: no unlock prompt is shown without a display.\\r\\n"
     "Please unlock the keyring, then try again."},
    // The keyring's prompt cannot open without a display, and the keyring answers as if it were
    // dismissed.
    {"LockedPromptThatCannotShow", "locked", "20000", "locked", "",
     "The keyring is locked: it was not unlocked at its prompt.\\r\\n"
     "Please unlock the keyring, then try again."},
    {"NoSessionBus", "no-bus", "0", "unreachable", "",
     "The keyring cannot be reached: Cannot autolaunch D-Bus without X11 $DISPLAY.\\r\\n"
     "The secret key is kept there: please start the keyring of your session, then try again."},
    {"NoSecretService", "no-service", "0", "unreachable", "",
     "The keyring cannot be reached: The name org.freedesktop.secrets was not provided by any "
     ".service files.\\r\\n"
     "The secret key is kept there: please start the keyring of your session, then try again."},
    // D-Bus itself would wait 25 s for the service to start, and then report a timeout.
    {"SilentSecretService", "silent", "0", "unreachable", "",
     "The keyring cannot be reached: the Secret Service did not answer within 5 seconds.\\r\\n"
     "The secret key is kept there: please start the keyring of your session, then try again."},
};

class KeyringRead : public testing::TestWithParam<ReadCase> {};

TEST_P(KeyringRead, SaysWhatTheKeyringAnswered) {
    const ReadCase& c = GetParam();
    QProcess probe;
    StartInKeyringSession(probe, c.state, QStringLiteral(KeyringProbe), {"read", c.unlockWaitMs});
    const SessionOutput output = FinishedOutput(probe);
    EXPECT_EQ(output.out, QStringLiteral("%1\n%2\n%3\n").arg(c.outcome, c.secret, c.problem))
        << output.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, KeyringRead, testing::ValuesIn(readCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

struct WriteCase {
    const char* name;
    const char* state;
    const char* output;
};

const WriteCase writeCases[] = {
    {"Unlocked", "unlocked", "stored\n\n"},
    {"Locked", "locked", "failed\nThe keyring is locked: no unlock prompt is shown without a display.\n"},
    {"NoSecretService", "no-service",
     "failed\nThe keyring cannot be reached: The name org.freedesktop.secrets was not provided by any "
     ".service files.\n"},
};

class KeyringWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(KeyringWrite, SaysWhyTheSecretWasNotStored) {
    const WriteCase& c = GetParam();
    QProcess probe;
    StartInKeyringSession(probe, c.state, QStringLiteral(KeyringProbe), {"write", "0", "new secret"});
    const SessionOutput output = FinishedOutput(probe);
    EXPECT_EQ(output.out, QString::fromUtf8(c.output)) << output.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, KeyringWrite, testing::ValuesIn(writeCases),
                         [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

struct CommandCase {
    const char* name;
    const char* state;
    const char* err;
};

// Each file says why it was not uploaded; the server named in the settings is never asked.
const CommandCase commandCases[] = {
    {"UnlockedWithoutTheSecret", "empty",
     "pic.png: The storage account has no secret key in the keyring. Please choose Storage\u2026 in the "
     "menu and enter the secret key.\n"},
    {"Locked", "locked",
     "pic.png: The keyring is locked: no unlock prompt is shown without a display. Please unlock the "
     "keyring, then try again.\n"},
    {"NoSessionBus", "no-bus",
     "pic.png: The keyring cannot be reached: Cannot autolaunch D-Bus without X11 $DISPLAY. The secret "
     "key is kept there: please start the keyring of your session, then try again.\n"},
    {"NoSecretService", "no-service",
     "pic.png: The keyring cannot be reached: The name org.freedesktop.secrets was not provided by any "
     ".service files. The secret key is kept there: please start the keyring of your session, then try "
     "again.\n"},
    {"SilentSecretService", "silent",
     "pic.png: The keyring cannot be reached: the Secret Service did not answer within 5 seconds. The "
     "secret key is kept there: please start the keyring of your session, then try again.\n"},
};

// The upload command in a keyring session, with an account whose server is never asked: every
// file fails before its upload, for a reason that the command finds at its start.
class UploadCommandStart : public testing::Test {
protected:
    void SetUp() override {
        user.writeValue(user.appFile(), "m_convert_folder", files.filePath("convert") + "/");
        user.writeValue(user.appFile(), "m_upload_server", "127.0.0.1:9");
        user.writeValue(user.appFile(), "m_bucket", "bkt");
        user.writeValue(user.appFile(), "m_access_key", "AKIAIOSFODNN7EXAMPLE");
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(files.filePath("pic.png")));
    }

    SessionOutput run(const char* state, const QStringList& files) {
        QProcess program;
        program.setWorkingDirectory(this->files.path());
        StartInKeyringSession(program, state, QStringLiteral(GLINTPOST_EXECUTABLE),
                              QStringList{"upload"} + files);
        SessionOutput output = FinishedOutput(program);
        EXPECT_EQ(output.exitCode, 1);
        EXPECT_EQ(output.out, "");
        EXPECT_TRUE(QDir(this->files.filePath("convert")).isEmpty())
            << "nothing is converted for an upload that cannot be signed";
        return output;
    }

    testing_support::TempUserStore user; // the command inherits its XDG_CONFIG_HOME
    QTemporaryDir files;
};

class KeyringUploadCommand : public UploadCommandStart, public testing::WithParamInterface<CommandCase> {};

TEST_P(KeyringUploadCommand, SaysWhyEachFileWasNotUploaded) {
    EXPECT_EQ(run(GetParam().state, {"pic.png"}).err, QString::fromUtf8(GetParam().err));
}

// Said once, before the files, on a line of its own.
TEST_F(UploadCommandStart, SaysOnceWhichSettingsItDoesNotUnderstand) {
    user.writeValue(user.appFile(), "m_path_style", "on");
    user.writeValue(user.appFile(), "m_max_image_size", "0");
    EXPECT_EQ(
        run("empty", {"pic.png", "pic.png"}).err,
        "glintpost: Not understood in the settings file " + user.appFile() +
            ", and left as written there: m_path_style=on: a switch is 1 or 0 (true or false); 0 is used. "
            "m_max_image_size=0: the smallest size is 1, which is used.\n"
            "pic.png: The storage account has no secret key in the keyring. Please choose Storage\u2026 in "
            "the menu and enter the secret key.\n"
            "pic.png: The storage account has no secret key in the keyring. Please choose Storage\u2026 in "
            "the menu and enter the secret key.\n");
}

INSTANTIATE_TEST_SUITE_P(, KeyringUploadCommand, testing::ValuesIn(commandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

} // namespace
