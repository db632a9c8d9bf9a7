#include "base/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(CreateFolder, RejectsShortAndRelativePaths) {
    for (const char* path : {"", "/ab", "ab/cd/ef", "~/folder"}) {
        const CError error = CreateFolder(QString::fromUtf8(path));
        EXPECT_TRUE(error.IsError()) << path;
        EXPECT_EQ(error.GetText(), "Folder path error.") << path;
    }
}

TEST(CreateFolder, MakesWhatIsMissingOrGivesTheSystemText) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QFile blocker(root + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* name;
        QString path;
        QString text; // empty: the folder is there afterwards
    } cases[] = {
        {"existing folder", root, ""},
        {"existing folder with a trailing separator", root + "/", ""},
        {"missing parents", root + "/one/two/three/", ""},
        // The parent exists (as a file), so the failure is not a missing parent.
        {"file in the way", root + "/file/sub", "Not a directory"},
        // The parent itself cannot be made.
        {"file in the way of the parent", root + "/file/sub/leaf", "Not a directory"},
        // Directly under the root there is no parent to make: the failure of mkdir itself is the
        // answer. A name this long fails even for root.
        {"name under the root too long", "/" + QString(300, u'a'), "File name too long"},
    };
    for (const auto& c : cases) {
        const CError error = CreateFolder(c.path);
        EXPECT_EQ(error.IsError(), !c.text.isEmpty()) << c.name;
        EXPECT_EQ(error.GetText(), c.text) << c.name << ": " << error.GetText().toStdString();
        EXPECT_EQ(QFileInfo(c.path).isDir(), c.text.isEmpty()) << c.name;
    }
}

// The window and a command line may make the same missing folders at the same moment: whichever
// mkdir comes second finds the folder there, which is no failure.
TEST(CreateFolder, MakersOfTheSameFoldersAtOnceAllSucceed) {
    QTemporaryDir dir;
    constexpr int Rounds = 200;
    constexpr int Threads = 4;
    for (int round = 0; round < Rounds; ++round) {
        const QString path = QStringLiteral("%1/%2/data/Glintpost").arg(dir.path()).arg(round);
        std::vector<CError> errors(Threads);
        {
            std::vector<std::jthread> makers;
            for (CError& error : errors)
                makers.emplace_back([&error, &path] { error = CreateFolder(path); });
        }
        for (const CError& error : errors)
            ASSERT_FALSE(error.IsError()) << "round " << round << ": " << error.GetText().toStdString();
        ASSERT_TRUE(QFileInfo(path).isDir());
    }
}

TEST(CreateFolder, FailureUnderAnExistingParentGivesTheSystemText) {
    // "/proc" exists, yet no name can be made in it: the reason is the system's own, with no attempt
    // to make the parent.
    const QString path = "/proc/glintpost-test";
    ASSERT_NE(mkdir(QFile::encodeName(path).constData(), 0777), 0);
    const QString reason = QString::fromLocal8Bit(strerror(errno));
    const CError error = CreateFolder(path);
    EXPECT_TRUE(error.IsError());
    EXPECT_FALSE(error.GetText().isEmpty());
    EXPECT_EQ(error.GetText(), reason) << error.GetText().toStdString();
}

// The convert folder is made only when it is missing: a folder the user named and that is there is
// used as it is, even where CreateFolder would refuse its path.
TEST(MakeConvertFolder, MakesOnlyAMissingFolder) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QString path;
        QString text; // empty: the folder is there afterwards
    } cases[] = {
        {"missing with its parents", dir.path() + "/cache/convert/", ""},
        {"there already", dir.path(), ""},
        {"there, by a relative path", ".", ""},
        {"no path", "", "Folder path error."},
        {"missing, by a relative path", "missing/convert", "Folder path error."},
    };
    for (const auto& c : cases) {
        const CError error = MakeConvertFolder(c.path);
        EXPECT_EQ(error.GetText(), c.text) << c.name;
        EXPECT_EQ(error.IsError(), !c.text.isEmpty()) << c.name;
        EXPECT_EQ(QFileInfo(c.path).isDir(), c.text.isEmpty()) << c.name;
    }
}

mode_t PermissionsOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// The convert folder was once shared by every user of the machine: another user could plant a link
// that the program wrote through, and read every picture.
TEST(CreatePrivateFile, NewFilesAreTheUsersOnlyAndNoLinkIsFollowed) {
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    const QString planted = dir.filePath("planted");
    ASSERT_TRUE(QFile::link(victim, planted));
    const struct {
        const char* name;
        QString path;
        const char* error; // empty when the file is made
    } cases[] = {
        {"new file", dir.filePath("new.png"), ""},
        {"existing file", victim, "File exists"},
        {"planted link", planted, "File exists"},
        {"dangling link", dir.filePath("dangling"), "File exists"},
    };
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    for (const auto& c : cases) {
        QFile file;
        const CError error = CreatePrivateFile(c.path, file);
        EXPECT_EQ(error.GetText(), QString::fromUtf8(c.error)) << c.name;
        if (!error.IsError()) {
            EXPECT_EQ(file.write("x"), 1) << c.name;
            file.close();
            EXPECT_EQ(PermissionsOf(c.path), 0600u) << c.name;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
    QFile untouched(victim);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "precious");
}

TEST(CheckPrivateFolder, TheUsersOwnFolderOnly) {
    QTemporaryDir dir;
    const QString made = dir.filePath("made");
    ASSERT_FALSE(CreateFolder(made + "/inner").IsError());
    EXPECT_EQ(PermissionsOf(made), 0700u);
    EXPECT_EQ(PermissionsOf(made + "/inner"), 0700u);

    const QString open = dir.filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 0777), 0);
    EXPECT_FALSE(CheckPrivateFolder(open, false).IsError());
    EXPECT_EQ(PermissionsOf(open), 0777u) << "a folder the user chose keeps its rights";
    EXPECT_FALSE(CheckPrivateFolder(open, true).IsError());
    EXPECT_EQ(PermissionsOf(open), 0700u) << "the program's own folder is closed to others";

    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(open, link));
    EXPECT_FALSE(CheckPrivateFolder(link, false).IsError());
    EXPECT_EQ(CheckPrivateFolder(link, true).GetText(), link + " is not a folder.");

    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    const QString foreign = dir.filePath("foreign");
    ASSERT_TRUE(QDir().mkdir(foreign));
    ASSERT_EQ(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    for (const bool own : {false, true})
        EXPECT_EQ(CheckPrivateFolder(foreign, own).GetText(),
                  "The folder " + foreign +
                      " belongs to another user, who could read or replace the files in it.");
}

} // namespace
