// The whole job across processes: another program copies a picture, the user presses Convert in the
// running program, and drags the badge into a third program that records what arrives.
#include "tests/e2e/UploadSession.h"
#include "tests/support/Clipboard.h"
#include "tests/support/ExpectedDragData.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testing_support::waitFor;

// A receiver that records each format as it arrives.
class DragOutToProgram : public UploadSession {
protected:
    void TearDown() override {
        receiver.kill();
        receiver.waitForFinished(5000);
        UploadSession::TearDown();
    }

    QTemporaryDir received;
    QProcess receiver;
};

TEST_F(DragOutToProgram, BadgeHandsTheSnippetDocumentAndUrlToAnotherProgram) {
    ASSERT_NO_FATAL_FAILURE(uploadAndShowBadge());

    receiver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    receiver.start(QStringLiteral(DROP_RECEIVER_EXECUTABLE), {received.path(), "800", "100"});
    ASSERT_TRUE(receiver.waitForReadyRead(10000));
    ASSERT_TRUE(waitFor([&] {
        return windowAt("^drop receiver$", {800, 100});
    })) << "the receiving window is not where the drop goes";

    dragBadgeTo({950, 200});
    ASSERT_TRUE(receiver.waitForFinished(15000)) << "nothing was dropped";
    // In the sanitizer build a report about the receiver, a leak at its exit included, ends it with
    // another code.
    EXPECT_EQ(receiver.exitCode(), 0);

    QFile list(received.path() + "/formats.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList formats = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    // What X11 hands over: no uri-list, and so none of the forms Qt derives from one.
    EXPECT_EQ(formats, (QStringList{"text/html", "HTML Format", "UniformResourceLocator",
                                    "UniformResourceLocatorW", "text/plain", "actions 7", "proposed 1"}))
        << "copy, move and link allowed; copy proposed";
    auto bytesOf = [&](const QString& format) {
        QFile file(received.path() +
                   QStringLiteral("/%1.bin").arg(formats.indexOf(format), 2, 10, QChar('0')));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString tag = testing_support::expectedImgTag(objectUrl, 320, 200);
    EXPECT_EQ(bytesOf("text/html"), tag.toUtf8());
    EXPECT_EQ(bytesOf("HTML Format"), testing_support::expectedHtmlFormat(tag).toLatin1() + '\0');
    EXPECT_EQ(bytesOf("UniformResourceLocator"), objectUrl.toLatin1() + '\0');
    EXPECT_EQ(bytesOf("UniformResourceLocatorW"), testing_support::expectedWideBlock(objectUrl));
    EXPECT_EQ(bytesOf("text/plain"), objectUrl.toUtf8());
}

} // namespace
