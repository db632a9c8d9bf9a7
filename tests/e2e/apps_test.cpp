// The badge dropped into programs people write in, and a run with the keyboard alone that pastes
// the link into a text editor. Each case checks what the program ended up holding, read back from
// the program itself, not what the drag offered.
#include "tests/e2e/BrowserEditor.h"
#include "tests/e2e/UploadSession.h"
#include "tests/support/Clipboard.h"
#include "tests/support/Xdotool.h"
#include "tests/support/peers/HttpGet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>

namespace {

using testing_support::waitFor;
using testing_support::xdotool;

// Where the receiving program's window goes: right of the program's.
const QRect TargetPlace(800, 100, 600, 400);

QString firstWindow(const QString& namePattern) {
    return xdotool({"search", "--onlyvisible", "--name", namePattern}).section('\n', 0, 0);
}

// Gives the visible window of that name the target's place and size; true once it is there.
bool placeWindow(const QString& namePattern) {
    const QString id = firstWindow(namePattern);
    if (id.isEmpty())
        return false;
    if (!windowAt(namePattern, TargetPlace.topLeft())) {
        xdotool(
            {"windowsize", id, QString::number(TargetPlace.width()), QString::number(TargetPlace.height())});
        xdotool({"windowmove", id, QString::number(TargetPlace.x()), QString::number(TargetPlace.y())});
    }
    return windowAt(namePattern, TargetPlace.topLeft());
}

// A receiving program as a case sees it.
class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual const DesktopProgram& program() const = 0;
    // The window is in its place and takes a drop.
    virtual bool ready() = 0;
    // The program has seen the drag arrive.
    virtual bool dragSeen() { return true; }
    // Waits for the drop's effect and checks what the program holds.
    virtual void checkHolds(const QString& url) = 0;
};

// The web editor in a browser: the picture at its public address and in its size, inserted from
// text/html, which reached the page without a terminating zero.
class WebEditorTarget : public DropTarget {
public:
    using BrowserMaker = std::function<std::unique_ptr<DesktopProgram>(const QString& url, const QRect&)>;
    explicit WebEditorTarget(const BrowserMaker& makeBrowser) : m_editor(editorPage()) {
        m_browser = makeBrowser(m_editor.url(), TargetPlace);
    }

    const DesktopProgram& program() const override { return *m_browser; }
    bool ready() override { return !m_editor.report("ready").isEmpty() && placeWindow("^editor"); }
    bool dragSeen() override { return !m_editor.report("dragover").isEmpty(); }
    void checkHolds(const QString& url) override {
        ASSERT_TRUE(waitFor([&] { return !m_editor.report("input").isEmpty(); }, 15000))
            << "nothing was dropped";
        const QJsonObject inserted = m_editor.report("input");
        const QJsonObject picture{{"src", url}, {"alt", "image"}, {"width", "320"}, {"height", "200"}};
        auto json = [](const QJsonArray& array) {
            return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
        };
        QJsonObject held = inserted.value("images").toArray().at(0).toObject();
        held.remove("shown");
        EXPECT_EQ(json(inserted.value("images").toArray().size() == 1 ? QJsonArray{held} : QJsonArray{}),
                  json({picture}))
            << "the editor holds: " << inserted.value("html").toString().toStdString();
        // The browser decoded the picture it fetched from the address.
        ASSERT_TRUE(waitFor([&] { return !m_editor.report("shown").isEmpty(); }, 15000))
            << "the picture did not load";
        EXPECT_EQ(
            json(
                m_editor.report("shown").value("images").toArray().at(0).toObject().value("shown").toArray()),
            json({320, 200}));
        const QString offered = m_editor.report("drop").value("offeredHtml").toString();
        EXPECT_TRUE(offered.startsWith("<img src=\"" + url + "\"")) << offered.toStdString();
        EXPECT_FALSE(offered.contains(QChar(u'\0'))) << "the page's text/html ends in U+0000";
    }

private:
    static QByteArray editorPage() {
        QFile page(QStringLiteral(EDITOR_PAGE));
        return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
    }

    EditorPageServer m_editor;
    std::unique_ptr<DesktopProgram> m_browser;
};

// The text of Mousepad's document, read through its own Ctrl+A and Ctrl+C; empty while it has none.
QString mousepadText(const QString& window) {
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "--clearmodifiers", "ctrl+a", "ctrl+c"});
    return QString::fromUtf8(testing_support::readClipboard(QStringLiteral("UTF8_STRING")));
}

const QString MousepadName = QStringLiteral("Mousepad$");

// A text editor: the address inserted as text, and no window but the editor's, where it would
// otherwise report that it cannot open the address as a file.
class TextEditorTarget : public DropTarget {
public:
    const DesktopProgram& program() const override { return m_mousepad; }
    bool ready() override { return placeWindow(MousepadName); }
    void checkHolds(const QString& url) override {
        const QString window = firstWindow(MousepadName);
        // Until the drop has reached the document, Ctrl+C copies nothing and the picture copied before
        // is read instead, so the reading is repeated until it holds the address.
        QString text;
        waitFor(
            [&] {
                text = mousepadText(window);
                return text == url;
            },
            15000);
        EXPECT_EQ(text, url);
        // GTK keeps a window of 1 x 1 off the screen for the clipboard; a message would be larger.
        QStringList windows;
        for (const QString& id : xdotool({"search", "--onlyvisible", "--class", "mousepad"}).split('\n'))
            if (!xdotool({"getwindowgeometry", id}).contains("Geometry: 1x1"))
                windows << xdotool({"getwindowname", id});
        EXPECT_EQ(windows.size(), 1) << "a second window, such as an error message, is open: "
                                     << windows.join(", ").toStdString();
    }

private:
    MousepadWindow m_mousepad;
};

struct TargetCase {
    const char* name;
    QString executable;
    std::function<std::unique_ptr<DropTarget>()> start;
    std::optional<OutputFormat> chosen; // the suggested format when none
};

std::unique_ptr<DropTarget> chromiumEditor() {
    return std::make_unique<WebEditorTarget>(
        [](const QString& url, const QRect& place) { return std::make_unique<ChromiumWindow>(url, place); });
}

const TargetCase targetCases[] = {
    {"Chromium", ChromiumWindow::executable(), chromiumEditor},
    {"ChromiumWebp", ChromiumWindow::executable(), chromiumEditor, OutputFormat::Webp},
    {"FirefoxEsr", FirefoxWindow::executable(),
     [] {
         return std::make_unique<WebEditorTarget>([](const QString& url, const QRect& place) {
             return std::make_unique<FirefoxWindow>(url, place);
         });
     }},
    {"Mousepad", MousepadWindow::executable(), [] { return std::make_unique<TextEditorTarget>(); }},
};

class DropIntoProgram : public UploadSession, public testing::WithParamInterface<TargetCase> {
protected:
    void SetUp() override {
        if (!installed(GetParam().executable))
            GTEST_SKIP() << GetParam().executable.toStdString() << " is not installed";
        UploadSession::SetUp();
    }
    void TearDown() override {
        if (HasFailure() && target)
            std::cerr << GetParam().name << "'s output:\n" << target->program().log().toStdString() << '\n';
        target.reset();
        UploadSession::TearDown();
    }

    std::unique_ptr<DropTarget> target;
};

TEST_P(DropIntoProgram, HoldsWhatItsUsersExpect) {
    // In its place before the program starts, so that it covers nothing the upload shows.
    target = GetParam().start();
    ASSERT_TRUE(target->program().started());
    ASSERT_TRUE(waitFor([&] { return target->ready(); }, 60000)) << "the window is not where the drop goes";
    ASSERT_NO_FATAL_FAILURE(uploadAndShowBadge(GetParam().chosen));

    dragBadgeTo(TargetPlace.center(), [&] { return target->dragSeen(); });
    target->checkHolds(objectUrl);
    // What it shows is what the program wrote, as the type it was written in.
    const test_peers::Fetched fetched = test_peers::HttpGet(objectUrl);
    EXPECT_EQ(fetched.body, uploaded);
    if (GetParam().chosen) {
        EXPECT_EQ(fetched.contentType, RowOf(*GetParam().chosen).mime);
    }
}

INSTANTIATE_TEST_SUITE_P(, DropIntoProgram, testing::ValuesIn(targetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Key events alone, no pointer: Tab to Convert and Space, then Tab to the badge and Enter, and Ctrl+V
// in the editor. The window opens with the menu button focused, and Convert is the next control.
class KeyboardOnly : public UploadSession {
protected:
    void SetUp() override {
        if (!installed(MousepadWindow::executable()))
            GTEST_SKIP() << "Mousepad is not installed";
        UploadSession::SetUp();
    }
    void TearDown() override {
        mousepad.reset();
        UploadSession::TearDown();
    }

    std::unique_ptr<MousepadWindow> mousepad;
};

void keys(const QString& window, const QStringList& names) {
    xdotool(QStringList{"key", "--window", window, "--clearmodifiers"} + names);
}

TEST_F(KeyboardOnly, UploadsAndPastesTheLinkIntoATextEditor) {
    // The editor is in its place before the picture is copied: a window that opens over the preview
    // would hide the picture that the session waits to see there.
    mousepad = std::make_unique<MousepadWindow>();
    ASSERT_TRUE(waitFor([&] { return placeWindow(MousepadName); }, 60000)) << mousepad->log().toStdString();
    ASSERT_NO_FATAL_FAILURE(startWithPicture());

    xdotool({"windowfocus", "--sync", windowId});
    keys(windowId, {"Tab", "space"});
    ASSERT_NO_FATAL_FAILURE(waitForBadge());
    keys(windowId, {"Tab", "Return"});

    const QString editor = firstWindow(MousepadName);
    xdotool({"windowfocus", "--sync", editor});
    xdotool({"key", "--clearmodifiers", "ctrl+v"});
    // The editor's own copy of its text is read, not the link that is still on the clipboard: another
    // program's text in a form the reading skips takes its place first.
    QString text;
    EXPECT_TRUE(waitFor(
        [&] {
            EXPECT_TRUE(clipboard.serve("text/x-placeholder", "nothing"));
            text = mousepadText(editor);
            return !text.isEmpty();
        },
        15000));
    EXPECT_EQ(text, objectUrl);
}

} // namespace
