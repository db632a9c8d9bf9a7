// The listener against a small compositor of the tests' own that speaks the ext protocol, which no
// desktop the tests start offers yet: which selections it reads, and which it leaves alone.
#include "wayland/ClipboardListener.h"

#include "tests/support/Clipboard.h"
#include "tests/wayland/FakeCompositor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using testing_support::waitFor;

// Reads the first picture type offered, as the window's chooser reads the one it prefers.
QString firstPicture(const QStringList& offered) {
    for (const QString& type : offered)
        if (type.startsWith(QLatin1String("image/")))
            return type;
    return {};
}

class ListenerTest : public testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&listener, &CClipboardListener::transferFailed,
                         [this](const CError& error) { failures.append(error.GetText()); });
        ASSERT_FALSE(compositor.socket().isEmpty());
        qputenv("WAYLAND_DISPLAY", compositor.socket());
        ASSERT_TRUE(listener.Start());
        qunsetenv("WAYLAND_DISPLAY");
    }

    // The pictures reported so far, as type and bytes.
    std::vector<std::pair<QString, QByteArray>> pictures() const {
        std::vector<std::pair<QString, QByteArray>> seen;
        for (const QList<QVariant>& call : offered)
            seen.emplace_back(call.at(0).toString(), call.at(1).toByteArray());
        return seen;
    }

    FakeCompositor compositor;
    CClipboardListener listener{&firstPicture, 1024 * 1024};
    QSignalSpy offered{&listener, &CClipboardListener::pictureOffered};
    QStringList failures;
    QSignalSpy stopped{&listener, &CClipboardListener::stopped};
};

TEST_F(ListenerTest, ReadsTheChosenTypeOfEachNewSelection) {
    EXPECT_EQ(listener.protocolName(), "ext_data_control_manager_v1");
    compositor.Select({"text/plain", "image/png", "image/bmp"}, "png bytes");
    ASSERT_TRUE(waitFor([&] { return offered.size() == 1; }));
    compositor.Select({"image/jpeg"}, "jpeg bytes");
    ASSERT_TRUE(waitFor([&] { return offered.size() == 2; }));
    const std::vector<std::pair<QString, QByteArray>> expected{{"image/png", "png bytes"},
                                                               {"image/jpeg", "jpeg bytes"}};
    EXPECT_EQ(pictures(), expected);
    // Only the chosen type travels.
    EXPECT_EQ(compositor.requested(), QStringList({"image/png", "image/jpeg"}));
    EXPECT_TRUE(failures.isEmpty());
}

// Selections that are no picture are not read, only announced, and the primary selection is not even
// announced; a picture after them shows they have been seen.
TEST_F(ListenerTest, LeavesTextAndThePrimarySelectionAlone) {
    QSignalSpy withoutPicture{&listener, &CClipboardListener::selectionWithoutPicture};
    compositor.Select({"text/plain", "UTF8_STRING"}, "words");
    compositor.SelectPrimary({"image/png"}, "primary png");
    compositor.Select({"image/png"}, "clipboard png");
    ASSERT_TRUE(waitFor([&] { return offered.size() == 1; }));
    const std::vector<std::pair<QString, QByteArray>> expected{{"image/png", "clipboard png"}};
    EXPECT_EQ(pictures(), expected);
    EXPECT_EQ(compositor.requested(), QStringList({"image/png"}));
    EXPECT_EQ(withoutPicture.size(), 1);
}

// A source that hangs is given up without a word when the next selection comes.
TEST_F(ListenerTest, NewSelectionAbandonsAHangingTransfer) {
    compositor.Select({"image/png"}, "never sent", FakeCompositor::Serving::Nothing);
    ASSERT_TRUE(waitFor([&] { return compositor.requested().size() == 1; }));
    compositor.Select({"image/bmp"}, "bmp bytes");
    ASSERT_TRUE(waitFor([&] { return offered.size() == 1; }));
    const std::vector<std::pair<QString, QByteArray>> expected{{"image/bmp", "bmp bytes"}};
    EXPECT_EQ(pictures(), expected);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(ListenerTest, HangingSourceFailsAtTheDeadline) {
    listener.SetTransferDeadline(std::chrono::seconds(1));
    compositor.Select({"image/png"}, "never sent", FakeCompositor::Serving::Nothing);
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures,
              QStringList({"The program that copied the picture did not hand it over within 1 seconds."}));
    EXPECT_EQ(offered.size(), 0);
}

TEST_F(ListenerTest, FinishedDeviceStopsTheListener) {
    compositor.FinishDevices();
    ASSERT_TRUE(waitFor([&] { return stopped.size() == 1; }));
    EXPECT_FALSE(listener.active());
}

TEST(ListenerStart, NothingToListenToWithoutWaylandDisplay) {
    qunsetenv("WAYLAND_DISPLAY");
    CClipboardListener listener(&firstPicture, 1024);
    EXPECT_FALSE(listener.Start());
    EXPECT_FALSE(listener.active());
}

} // namespace
