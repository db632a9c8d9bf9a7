// Vector pictures are drawn from what the document holds and nothing else: a file it names is never
// opened, whichever way the document arrives, while pictures embedded as data still show. A document that
// declares an enormous size is refused before anything is rendered.
#include "image/Conversion.h"
#include "image/Decoder.h"
#include "image/SelfContainedSvg.h"
#include "image/VectorPicture.h"
#include "tests/image/ImageFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr QRgb Transparent = 0;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;

QByteArray solidPng(QRgb colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image_fixtures::encode(image, "png");
}

QByteArray document(const QByteArray& body, const QByteArray& prolog = {}) {
    return prolog +
           "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'"
           " width='16' height='16'>" +
           body + "</svg>";
}

QByteArray imageNaming(const QByteArray& href) {
    return document("<image x='0' y='0' width='16' height='16' xlink:href='" + href + "'/>");
}

QByteArray dataUri(const char* mime, const QByteArray& bytes) {
    return "data:" + QByteArray(mime) + ";base64," + bytes.toBase64();
}

// A way a document reaches the renderer, and the picture it gives; measuring gives none.
struct Way {
    const char* name;
    std::function<QImage(const QByteArray& svg, const QString& file)> draw;
};

const Way Ways[] = {
    {"measured",
     [](const QByteArray& svg, const QString&) {
         VectorPictureSize(svg);
         return QImage();
     }},
    {"preview",
     [](const QByteArray& svg, const QString&) {
         return RenderVectorPicture(svg, {16, 16});
     }},
    {"conversion",
     [](const QByteArray& svg, const QString&) {
         QImage picture;
         EXPECT_FALSE(VectorConversionPicture(svg, {16, 16}, "image/png", picture).IsError());
         return picture;
     }},
    {"bitmap form", [](const QByteArray& svg, const QString&) { return DecodeImageBytes(svg).image; }},
    {"dropped file", [](const QByteArray&, const QString& file) { return DecodeImageFile(file).image; }},
};

// A folder of files that documents name, with a picture, a style sheet, a FIFO and a copy of the picture
// where a file address taken for a relative path leads. The working folder is the folder itself, so that
// relative names lead there too; the documents live elsewhere.
class ExternalResourceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(documents.isValid());
        write(files.filePath("red.png"), solidPng(Red));
        write(files.filePath("red.css"), "rect { fill: #ff0000 }");
        // Qt reads "file:///x" as the relative path "file:/x".
        ASSERT_TRUE(QDir(files.path()).mkpath("file:" + files.path()));
        write(files.path() + "/file:" + files.path() + "/red.png", solidPng(Red));
        ASSERT_EQ(::mkfifo(fifo().toLocal8Bit().constData(), 0600), 0);
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(files.path()));
        watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, files.path().toLocal8Bit().constData(), IN_OPEN), 0);
    }

    void TearDown() override {
        QDir::setCurrent(previousFolder);
        if (watch >= 0)
            ::close(watch);
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    QString fifo() const { return files.filePath("pipe.png"); }

    // Names of the files in the folder that were opened since the last call.
    std::vector<std::string> openedFiles() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                names.emplace_back(event->len ? event->name : ".");
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

    // Runs the work on a thread of its own and watches the FIFO meanwhile. A reader that is opening it
    // waits for a writer; a writer that does not wait gets in only then, and its closing gives that
    // reader an empty file, so that nothing stays blocked.
    QImage drawWatched(const std::function<QImage()>& work, bool& fifoOpened) {
        auto done = std::async(std::launch::async, work);
        while (done.wait_for(5ms) != std::future_status::ready) {
            const int writer = ::open(fifo().toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                fifoOpened = true;
                ::close(writer);
            }
        }
        return done.get();
    }

    struct Document {
        const char* name;
        QByteArray svg;
        QRgb centre; // in the pictures drawn
    };

    // Documents that name the folder's files in every way Qt SVG might follow, and some that embed
    // pictures.
    std::vector<Document> documentsNamingFiles() const {
        const QByteArray dir = files.path().toUtf8();
        const QByteArray nested = imageNaming(dir + "/red.png");
        const QByteArray bitmap = image_fixtures::indexedBmp(16, 16, 8, 1, QByteArray("\x04\x01\x00\x01", 4));
        return {
            {"absolute path", imageNaming(dir + "/red.png"), Transparent},
            {"relative path", imageNaming("red.png"), Transparent},
            {"file address", imageNaming("file://" + dir + "/red.png"), Transparent},
            {"system file", imageNaming("/etc/passwd"), Transparent},
            {"FIFO", imageNaming(dir + "/pipe.png"), Transparent},
            {"path in an entity",
             document("<image width='16' height='16' xlink:href='&pic;'/>",
                      "<!DOCTYPE svg [<!ENTITY pic '" + dir + "/red.png'>]>"),
             Transparent},
            {"default from the document type",
             document("<image width='16' height='16'/>",
                      "<!DOCTYPE svg [<!ATTLIST image xlink:href CDATA '" + dir + "/red.png'>]>"),
             Transparent},
            {"SVG 2 address without a prefix",
             document("<image width='16' height='16' href='" + dir + "/red.png'/>"), Transparent},
            {"style sheet instruction",
             document("<rect width='16' height='16'/>",
                      "<?xml-stylesheet type=\"text/css\" href=\"" + dir + "/red.css\"?>"),
             Black},
            {"style sheet that is a FIFO",
             document("<rect width='16' height='16'/>",
                      "<?xml-stylesheet type=\"text/css\" href=\"" + dir + "/pipe.png\"?>"),
             Black},
            {"embedded SVG that names a file", imageNaming(dataUri("image/svg+xml", nested)), Transparent},
            {"embedded PNG", imageNaming(dataUri("image/png", solidPng(Blue))), Blue},
            {"embedded PNG beside a named file",
             document("<image width='16' height='16' xlink:href='" + dataUri("image/png", solidPng(Blue)) +
                      "'/><image x='4' y='4' width='8' height='8' xlink:href='" + dir + "/red.png'/>"),
             Blue},
            {"embedded bitmap", imageNaming(dataUri("image/bmp", bitmap)), Transparent},
            {"data address without a picture", imageNaming("data:image/png;base64,AAAA"), Transparent},
        };
    }

    QTemporaryDir files;
    QTemporaryDir documents;
    QString previousFolder;
    int watch = -1;
};

TEST_F(ExternalResourceTest, NamedFilesAreNeverOpenedAndEmbeddedPicturesStillShow) {
    for (const Document& c : documentsNamingFiles()) {
        const QString file = documents.filePath("picture.svg");
        write(file, c.svg);
        for (const Way& way : Ways) {
            bool fifoOpened = false;
            const QImage picture = drawWatched([&] { return way.draw(c.svg, file); }, fifoOpened);
            EXPECT_FALSE(fifoOpened) << c.name << ", " << way.name;
            EXPECT_EQ(openedFiles(), std::vector<std::string>()) << c.name << ", " << way.name;
            if (way.name == std::string("measured"))
                continue;
            ASSERT_FALSE(picture.isNull()) << c.name << ", " << way.name;
            EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32).pixel(8, 8), c.centre)
                << c.name << ", " << way.name;
        }
    }
}

// A tracer sees every file call, failed ones too: between the probe's marks no name the documents give
// reaches the system, not even one that does not exist.
TEST_F(ExternalResourceTest, NoFileIsNamedToTheSystemWhileDrawing) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    QStringList arguments = {"-f", "-qq", "-e", "trace=%file", "-o", documents.filePath("trace"), SvgProbe};
    int n = 0;
    for (const Document& c : documentsNamingFiles()) {
        const QString file = documents.filePath(QString("picture%1.svg").arg(++n));
        write(file, c.svg);
        arguments << file;
    }
    QProcess probe;
    probe.setWorkingDirectory(files.path()); // where relative names lead
    // LeakSanitizer refuses to run under a tracer and ends the probe with a failure; the probe's
    // leaks are not what this test looks at.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
    probe.setProcessEnvironment(environment);
    probe.start(strace, arguments);
    ASSERT_TRUE(probe.waitForStarted());
    bool fifoOpened = false;
    drawWatched(
        [&] {
            probe.waitForFinished(-1);
            return QImage();
        },
        fifoOpened);
    const QByteArray errors = probe.readAllStandardError();
    if (errors.contains("ptrace") && errors.contains("not permitted"))
        GTEST_SKIP() << "strace may not trace here: " << errors.toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(fifoOpened);

    QFile trace(documents.filePath("trace"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = trace.readAll().split('\n');
    const auto marked = [&](const char* mark) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const QByteArray& line) { return line.contains(mark); });
    };
    const auto drawing = marked("\"/glintpost-probe/drawing\"");
    const auto drawn = marked("\"/glintpost-probe/drawn\"");
    ASSERT_TRUE(drawing != lines.end() && drawn != lines.end()) << "the probe's marks are not in the trace";
    static const QRegularExpression quoted(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<std::string> named;
    for (auto line = drawing + 1; line != drawn; ++line) {
        for (const QRegularExpressionMatch& match : quoted.globalMatch(QString::fromUtf8(*line))) {
            const QString path = match.captured(1);
            if (path.isEmpty() || path.startsWith(documents.path()))
                continue; // calls on an open descriptor; the documents themselves, read as dropped files
            if (!path.startsWith('/') || path.startsWith(files.path()) || path == "/etc/passwd")
                named.push_back(line->toStdString());
        }
    }
    EXPECT_EQ(named, std::vector<std::string>());
}

// ---- Reading the document ----

TEST(SelfContainedSvg, KeepsTheDocumentByteForByteUnlessItNamesSomethingOutside) {
    const QByteArray png = solidPng(Blue).toBase64();
    struct Case {
        const char* name;
        QByteArray svg;
        QByteArray expected; // the input itself when null
    };
    const Case cases[] = {
        {"references into the document, an embedded picture, a document type and trailing bytes",
         "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!DOCTYPE svg [<!ENTITY c '#f00'>]>\n"
         "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
         "<!-- caf\xE9 --><defs><linearGradient id='g'/><linearGradient id='h' xlink:href='#g'/>"
         "<rect id='r' fill='&c;' style='fill:url(#h)'/></defs><use xlink:href='#r'/>"
         "<image xlink:href='data:image/png;base64," +
             png + QByteArray("'/></svg>\n\0", 11),
         {}},
        {"addresses dropped, the rest written anew",
         "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!DOCTYPE svg [<!ENTITY c '#f00'>]>\n"
         "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4'>"
         "<!-- caf\xE9 --><style><![CDATA[rect{fill:&c;}]]></style>"
         "<image xlink:href='/etc/passwd' width='2'/><rect fill='&c;'>a &amp; b</rect>"
         "<use xlink:href='other.svg#r'/><use href='#r'/></svg><?xml-stylesheet href='/x.css'?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"4\">"
         "<!-- caf\xC3\xA9 --><style><![CDATA[rect{fill:&c;}]]></style>"
         "<image width=\"2\"/><rect fill=\"#f00\">a &amp; b</rect><use/><use href=\"#r\"/></svg>\n"},
        {"an instruction only", "<?xml-stylesheet href='x.css'?><svg/>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg/>\n"},
        {"malformed", "<svg><g></svg>", ""},
        {"no root element", "<!-- nothing -->", ""},
        {"compressed", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelfContainedSvg(c.svg), c.expected.isNull() ? c.svg : c.expected) << c.name;
}

// ---- Size ----

// 107 bytes that declare 100000 x 100000 pixels.
const QByteArray Enormous = "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'>"
                            "<rect width='10' height='10'/></svg>";

TEST(CheckVectorPicture, RefusesWhatWouldExceedTheAllocationLimitOnceFitted) {
    struct Case {
        const char* name;
        QByteArray svg;
        int maxSize;
        bool refused;
        const char* reason;
    };
    const Case cases[] = {
        {"fitted to 30000", Enormous, 30000, true,
         "The picture is too large: 30000 x 30000 pixels need more than 512 MB."},
        {"fitted to just over 512 MB", Enormous, 11586, true,
         "The picture is too large: 11586 x 11586 pixels need more than 512 MB."},
        {"fitted to just under 512 MB", Enormous, 11585, false, ""},
        {"fitted to 2000", Enormous, 2000, false, ""},
        {"no size", "<svg xmlns='http://www.w3.org/2000/svg'/>", 30000, true, ""},
        {"not a document", "<svg", 30000, true, ""},
    };
    for (const Case& c : cases) {
        const CError error = CheckVectorPicture(c.svg, c.maxSize);
        EXPECT_EQ(error.IsError(), c.refused) << c.name;
        EXPECT_EQ(error.GetText(), QString::fromLatin1(c.reason)) << c.name;
    }
}

TEST(CheckVectorPicture, NothingIsRenderedBeyondTheLimit) {
    EXPECT_TRUE(RenderVectorPicture(Enormous, {30000, 30000}).isNull());
    QImage converted;
    EXPECT_EQ(VectorConversionPicture(Enormous, {30000, 30000}, "image/png", converted).GetText(),
              "The picture is too large: 30000 x 30000 pixels need more than 512 MB.");
    EXPECT_TRUE(converted.isNull());
    const DecodedImage dropped = DecodeImageBytes(Enormous);
    EXPECT_TRUE(dropped.image.isNull());
    EXPECT_EQ(dropped.errorText, "The picture is too large: 100000 x 100000 pixels need more than 512 MB.");
    EXPECT_EQ(RenderVectorPicture(Enormous, {8000, 8000}).size(), QSize(8000, 8000)); // 256 MB
}

} // namespace
