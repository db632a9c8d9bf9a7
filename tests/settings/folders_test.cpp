#include "settings/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(CreateFolder, RejectsShortAndRelativePaths) {
    for (const char* path : {"", "/ab", "ab/cd/ef", "~/folder"}) {
        const CError error = CreateFolder(QString::fromUtf8(path));
        EXPECT_TRUE(error.IsError()) << path;
        EXPECT_EQ(error.GetText(), "Folder path error.") << path;
    }
}

TEST(CreateFolder, ExistingFolderSucceedsWithoutChange) {
    QTemporaryDir dir;
    EXPECT_FALSE(CreateFolder(dir.path()).IsError());
    EXPECT_FALSE(CreateFolder(dir.path() + "/").IsError());
}

TEST(CreateFolder, CreatesMissingParentsOuterFirst) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/one/two/three/";
    const CError error = CreateFolder(path);
    EXPECT_FALSE(error.IsError()) << error.GetText().toStdString();
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(CreateFolder, FileInTheWayGivesSystemText) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent exists (as a file), so the failure is not a missing parent.
    const CError error = CreateFolder(dir.path() + "/file/sub");
    EXPECT_TRUE(error.IsError());
    EXPECT_EQ(error.GetText(), "Not a directory");
    // Deeper: the parent itself cannot be made.
    const CError deeper = CreateFolder(dir.path() + "/file/sub/leaf");
    EXPECT_TRUE(deeper.IsError());
    EXPECT_EQ(deeper.GetText(), "Not a directory");
}

TEST(CreateFolder, NothingAboveTheRoot) {
    // A name under "/proc" cannot be created, and "/proc" exists: the creation failed for another reason.
    const CError error = CreateFolder("/proc/glintpost-test");
    EXPECT_TRUE(error.IsError());
    EXPECT_FALSE(error.GetText().isEmpty());
}

} // namespace
