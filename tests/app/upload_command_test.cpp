// The program's upload command, run as an editor or a script runs it, against s3rver and the Ceph
// gateway: what it prints, its exit status, what the printed addresses serve and what the history
// keeps.
#include "base/AppStrings.h"
#include "base/OutputFormat.h"
#include "history/HistoryStore.h"
#include "settings/RegistryStore.h"

#include "tests/image/ImageFixtures.h"
#include "tests/support/ExpectedDragData.h"
#include "tests/support/LoopbackServers.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/peers/CephRgw.h"
#include "tests/support/peers/HttpGet.h"
#include "tests/support/peers/S3rver.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>

namespace {

// Every file in the folder and the folders in it, by their paths from the folder.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator found(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(QDir(folder).relativeFilePath(found.next()));
    files.sort();
    return files;
}

// The user id as the store keeps it, reversed; addresses carry it the right way round.
const QString StoredUserId = QStringLiteral("fedcba9876543210");
const char* const UserId = "0123456789abcdef";

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage gradient(int width, int height, QImage::Format format, int alpha) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, 90, (x + y) % 2 ? 255 : alpha));
    return image;
}

// The picture files the cases name, each small and showing one rule.
QByteArray fixture(const QString& name) {
    if (name == "photo.png") // opaque: JPEG is suggested
        return encoded(gradient(300, 200, QImage::Format_RGB32, 255), "PNG");
    if (name == "alpha.png") // partly transparent: PNG is suggested
        return encoded(gradient(120, 80, QImage::Format_ARGB32, 128), "PNG");
    if (name == "wide.jpg") // over the maximum size of 500
        return encoded(gradient(900, 600, QImage::Format_RGB32, 255), "JPEG");
    // Thinner than the maximum size is to their length: fitting keeps a pixel across.
    if (name == "rule.png")
        return encoded(gradient(1, 501, QImage::Format_RGB32, 255), "PNG");
    if (name == "separator.png")
        return encoded(gradient(2, 2000, QImage::Format_RGB32, 255), "PNG");
    if (name == "line.png")
        return encoded(gradient(1000, 1, QImage::Format_RGB32, 255), "PNG");
    if (name == "wide.bmp") // decodes, but Qt cannot make its 32-bit rows
        return image_fixtures::wideRle8Bmp();
    if (name == "drawing.svg")
        return "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='48'>"
               "<rect x='4' y='4' width='40' height='30' fill='#3070c0'/>"
               "<text x='8' y='40' font-size='10'>Hi</text></svg>";
    if (name == "damaged.png") { // cut off in its pixel data
        const QByteArray whole = fixture("photo.png");
        return whole.left(whole.size() * 2 / 3);
    }
    return "this is no picture";
}

enum class Server { S3rver, Ceph, Unreachable };

// What one uploaded file must be at its address, served as "image/" and the reader's name.
struct Served {
    const char* format; // the reader's name: "png", "jpeg", "webp"
    int width;
    int height;
    // The fixture whose pixels it shows, its channels off from them by minError to maxError on average:
    // 0 for a lossless picture, more for a lossy one. Not compared when null.
    const char* source = nullptr;
    double minError = 0;
    double maxError = 0;
};

struct CommandCase {
    const char* name;
    Server server;
    QStringList arguments; // after "upload"; fixture files by name
    int exitStatus;
    // The whole standard output and standard error as patterns: ADDR stands for an address of a new
    // object, ending in its extension; CONVERTED for the converted file's path in the command's own
    // folder in the convert folder.
    QString out;
    QString err;
    std::vector<Served> served; // one for each ADDR, in order
    bool withSecret = true;
    bool withoutDisplay = false;
    const char* maxImageSize = nullptr; // as written in the settings file by hand
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class UploadCommand : public testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override {
        InitAppStrings(); // the keyring entry carries the program's name
        const CommandCase& c = GetParam();
        server = serverName();
        QString keyringText;
        ASSERT_TRUE(KeyringSecretStore().WriteSecret("m_secret_key", c.withSecret ? secretKey() : QString(),
                                                     keyringText))
            << keyringText.toStdString();
        user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
        user.writeValue(user.appFile(), "m_upload_server", server);
        user.writeValue(user.appFile(), "m_bucket", bucket());
        user.writeValue(user.appFile(), "m_access_key", accessKey());
        user.writeValue(user.makerFile(), "i", StoredUserId);
        if (c.maxImageSize)
            user.writeValue(user.appFile(), "m_max_image_size", QString::fromLatin1(c.maxImageSize));
        for (const QString& argument : c.arguments)
            if (!argument.startsWith("--"))
                writeFixture(argument);
    }

    void TearDown() override {
        QString keyringText;
        // The next test of the session sets its own; none finds this one's.
        KeyringSecretStore().WriteSecret("m_secret_key", QString(), keyringText);
    }

    // "fifo" and "folder" are made as what they name; "missing.png" and absolute paths (a device)
    // are left as they are; every other name is a file of fixture().
    void writeFixture(const QString& name) const {
        if (name == "fifo") {
            ASSERT_EQ(::mkfifo(QFile::encodeName(files.filePath(name)).constData(), 0600), 0);
            return;
        }
        if (name == "folder") {
            ASSERT_TRUE(QDir(files.path()).mkdir(name));
            return;
        }
        if (name == "missing.png" || name.startsWith(u'/'))
            return;
        QFile file(files.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fixture(name));
    }

    QString serverName() const {
        switch (GetParam().server) {
        case Server::S3rver:
            return s3->server();
        case Server::Ceph:
            return ceph->httpServer();
        case Server::Unreachable:
            break;
        }
        return QStringLiteral("127.0.0.1:%1").arg(testing_support::unusedPort());
    }
    QString bucket() const { return GetParam().server == Server::Ceph ? ceph->aclBucket() : s3->bucket(); }
    QString accessKey() const {
        return GetParam().server == Server::Ceph ? ceph->accessKey() : test_peers::S3rver::accessKey();
    }
    QString secretKey() const {
        return GetParam().server == Server::Ceph ? ceph->secretKey() : test_peers::S3rver::secretKey();
    }

    // The pattern of the case with its placeholders filled in, anchored to the whole text.
    QRegularExpression expected(const QString& pattern) const {
        QString escaped = QRegularExpression::escape(pattern);
        const QString address = QRegularExpression::escape(
            QStringLiteral("http://%1.%2/%3/").arg(bucket(), server, QString::fromLatin1(UserId)));
        for (const OutputFormatRow& row : OutputFormats) {
            const QString extension = QString::fromLatin1(row.extension);
            escaped.replace("ADDR\\." + extension, "(" + address + "[0-9a-f]{32}\\." + extension + ")");
        }
        escaped.replace("CONVERTED",
                        QRegularExpression::escape(convert.path()) + "/upload/[0-9a-f]{32}\\.[a-z]+");
        escaped.replace("SETTINGS", QRegularExpression::escape(user.appFile()));
        escaped.replace("\\#", "[0-9]+"); // a port or a time
        return QRegularExpression(QRegularExpression::anchoredPattern(escaped));
    }

    // The objects s3rver keeps, in every bucket.
    qsizetype storedObjects() const {
        qsizetype count = 0;
        QDirIterator objects(s3->dataDir(), {"*._S3rver_object"}, QDir::Files, QDirIterator::Subdirectories);
        for (; objects.hasNext(); objects.next())
            ++count;
        return count;
    }

    // Runs the program in the folder of the fixtures, with a data folder of its own for the history.
    void run() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", data.path());
        if (GetParam().withoutDisplay) {
            environment.remove("DISPLAY");
            environment.remove("WAYLAND_DISPLAY");
        }
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(files.path());
        program.start(QStringLiteral(GLINTPOST_EXECUTABLE), QStringList{"upload"} + GetParam().arguments);
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    }

    std::unique_ptr<test_peers::S3rver> s3 =
        GetParam().server == Server::Ceph ? nullptr : std::make_unique<test_peers::S3rver>();
    std::unique_ptr<test_peers::CephRgw> ceph =
        GetParam().server == Server::Ceph ? std::make_unique<test_peers::CephRgw>() : nullptr;
    testing_support::TempUserStore user; // the program inherits its XDG_CONFIG_HOME
    QString server;
    QTemporaryDir convert;
    QTemporaryDir data;
    QTemporaryDir files;
    QProcess program;
};

TEST_P(UploadCommand, PrintsEachAddressThatServesItsPicture) {
    const CommandCase& c = GetParam();
    run();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitStatus);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    const QRegularExpressionMatch outMatch = expected(c.out).match(out);
    ASSERT_TRUE(outMatch.hasMatch()) << out.toStdString() << "\nstandard error: " << err.toStdString();
    EXPECT_TRUE(expected(c.err).match(err).hasMatch()) << err.toStdString();

    QStringList addresses;
    for (int i = 1; i <= outMatch.lastCapturedIndex(); ++i)
        addresses.append(outMatch.captured(i));
    ASSERT_EQ(std::size_t(addresses.size()), c.served.size());
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const Served& served = c.served[std::size_t(i)];
        SCOPED_TRACE(addresses[i].toStdString());
        test_peers::Fetched fetched = test_peers::HttpGet(addresses[i]);
        EXPECT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.contentType, "image/" + QByteArray(served.format));
        QBuffer body(&fetched.body);
        QImageReader reader(&body);
        EXPECT_EQ(reader.format(), QByteArray(served.format));
        const QImage picture = reader.read();
        ASSERT_EQ(picture.size(), QSize(served.width, served.height));
        if (served.source) {
            const double error =
                image_fixtures::meanChannelError(picture, QImage::fromData(fixture(served.source)));
            EXPECT_GE(error, served.minError);
            EXPECT_LE(error, served.maxError);
        }
    }

    // Each upload is in the history, newest first; the converted files are gone.
    HistoryStore history;
    ASSERT_FALSE(history.Open(data.path() + "/Glintpost/history.sqlite").IsError());
    QStringList recorded;
    for (const HistoryEntry& entry : history.List())
        recorded.prepend(entry.url);
    EXPECT_EQ(recorded, addresses);
    if (s3) {
        EXPECT_EQ(storedObjects(), addresses.size()); // nothing uploaded beyond what was printed
    }
    EXPECT_EQ(filesUnder(convert.path()), QStringList());
}

const QString Photo = "ADDR.jpg\n";
const QString Alpha = "ADDR.png\n";

const CommandCase commandCases[] = {
    {"OnePng", Server::S3rver, {"photo.png"}, 0, Photo, "", {{"jpeg", 300, 200}}},
    {"PngWithAlpha", Server::S3rver, {"alpha.png"}, 0, Alpha, "", {{"png", 120, 80}}},
    {"Svg", Server::S3rver, {"drawing.svg"}, 0, "ADDR.png\n", "", {{"png", 64, 48}}},
    {"FittedToTheMaximumSize", Server::S3rver, {"wide.jpg"}, 0, Photo, "", {{"jpeg", 500, 333}}},
    {"TwoFilesInTheirOrder",
     Server::S3rver,
     {"alpha.png", "photo.png"},
     0,
     Alpha + Photo,
     "",
     {{"png", 120, 80}, {"jpeg", 300, 200}}},
    {"BrokenFileInTheMiddle",
     Server::S3rver,
     {"photo.png", "broken.png", "alpha.png"},
     1,
     Photo + Alpha,
     "broken.png: Unsupported image format\n",
     {{"jpeg", 300, 200}, {"png", 120, 80}}},
    // Files that cannot be read are refused before anything is converted, each named with the
    // reader's reason; a FIFO without a writer is not waited for.
    {"Fifo", Server::S3rver, {"fifo"}, 1, "", "fifo: is not a regular file\n", {}},
    {"Folder", Server::S3rver, {"folder"}, 1, "", "folder: is a folder\n", {}},
    {"Device", Server::S3rver, {"/dev/zero"}, 1, "", "/dev/zero: is not a regular file\n", {}},
    {"MissingFile",
     Server::S3rver,
     {"missing.png"},
     1,
     "",
     "missing.png: cannot open: No such file or directory\n",
     {}},
    // The PNG library says a line of its own before the program's.
    {"DamagedPng",
     Server::S3rver,
     {"damaged.png"},
     1,
     "",
     "libpng error: Read Error\ndamaged.png: Unable to read image data\n",
     {}},
    {"ThinPictures",
     Server::S3rver,
     {"rule.png", "separator.png", "line.png"},
     0,
     Photo + Photo + Photo,
     "",
     {{"jpeg", 1, 500}, {"jpeg", 1, 500}, {"jpeg", 500, 1}}},
    // Even a maximum size of 0 written by hand leaves a picture to upload, at the smallest size.
    {"MaximumSizeOfZero",
     Server::S3rver,
     {"photo.png"},
     0,
     Photo,
     "glintpost: Not understood in the settings file SETTINGS, and left as written there: "
     "m_max_image_size=0: the smallest size is 1, which is used.\n",
     {{"jpeg", 1, 1}},
     true,
     false,
     "0"},
    {"PictureWhoseRowsCannotBeMade",
     Server::S3rver,
     {"wide.bmp", "photo.png"},
     1,
     Photo,
     "wide.bmp: Convert image error. The picture is too large: 67118336 x 2 pixels need more than 512 MB.\n",
     {{"jpeg", 300, 200}}},
    {"PngChosen", Server::S3rver, {"--png", "photo.png"}, 0, "ADDR.png\n", "", {{"png", 300, 200}}},
    {"JpegChosen", Server::S3rver, {"--jpeg", "alpha.png"}, 0, "ADDR.jpg\n", "", {{"jpeg", 120, 80}}},
    // WebP keeps a picture with alpha exactly and an opaque one within the lossy error of the quality.
    {"WebpChosen",
     Server::S3rver,
     {"--webp", "alpha.png", "photo.png"},
     0,
     "ADDR.webp\nADDR.webp\n",
     "",
     {{"webp", 120, 80, "alpha.png", 0, 0}, {"webp", 300, 200, "photo.png", 0.5, 4}}},
    {"MissingSecret",
     Server::S3rver,
     {"photo.png", "alpha.png"},
     1,
     "",
     "photo.png: The storage account has no secret key in the keyring. Please choose Storage\u2026 in the "
     "menu and enter the secret key.\n"
     "alpha.png: The storage account has no secret key in the keyring. Please choose Storage\u2026 in the "
     "menu and enter the secret key.\n",
     {},
     false},
    {"UnreachableEndpoint",
     Server::Unreachable,
     {"photo.png"},
     1,
     "",
     "photo.png: Upload file error. [CONVERTED] The request failed after 3 attempts. Error on "
     "HttpSendRequest Couldn't connect to server: Failed to connect to 127.0.0.1 port # after # ms\n",
     {}},
    {"WithoutADisplay",
     Server::S3rver,
     {"drawing.svg", "photo.png"},
     0,
     "ADDR.png\n" + Photo,
     "",
     {{"png", 64, 48}, {"jpeg", 300, 200}},
     true,
     true},
    // A server that checks the signature, with the account's own default: version 2 and the ACL.
    {"CephSigned",
     Server::Ceph,
     {"photo.png", "alpha.png"},
     0,
     Photo + Alpha,
     "",
     {{"jpeg", 300, 200}, {"png", 120, 80}}},
};

// What --format prints, a case for each copy text.
std::vector<CommandCase> formatCases() {
    std::vector<CommandCase> cases;
    for (const testing_support::ExpectedCopyText& text :
         testing_support::expectedCopyTexts("ADDR.png", 120, 80))
        cases.push_back({text.row,
                         Server::S3rver,
                         {"--format", text.name, "alpha.png"},
                         0,
                         text.printed + "\n",
                         "",
                         {{"png", 120, 80}}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Format, UploadCommand, testing::ValuesIn(formatCases()),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(, UploadCommand, testing::ValuesIn(commandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// A command killed during its upload leaves its converted file behind; the next command removes
// it, and only it: not a file of its own folder that is new, held by a running command or named
// otherwise, and nothing of the window's in the convert folder itself.
TEST(UploadCommandLeftovers, AreRemovedByTheNextCommand) {
    testing_support::TempUserStore user;
    QTemporaryDir convert;
    user.writeValue(user.appFile(), "m_convert_folder", convert.path() + "/");
    const QDir folder(convert.path());
    ASSERT_TRUE(folder.mkdir("upload"));
    const struct {
        const char* path; // in the convert folder
        int ageMinutes;
        bool held; // by a running command
        bool removed;
    } files[] = {
        {"upload/0123456789abcdef0123456789abcde0.png", 10, false, true},
        {"upload/0123456789abcdef0123456789abcde1.jpg", 60 * 24, false, true},
        {"upload/0123456789abcdef0123456789abcde7.webp", 10, false, true},
        {"upload/0123456789abcdef0123456789abcde2.png", 1, false, false},
        {"upload/0123456789abcdef0123456789abcde3.jpg", 10, true, false},
        {"upload/0123456789ABCDEF0123456789ABCDE4.png", 10, false, false},
        {"upload/0123456789abcdef0123456789abcde5.png.part", 10, false, false},
        {"upload/holiday.png", 10, false, false},
        {"upload/version_info.txt", 10, false, false},
        {"0123456789abcdef0123456789abcde6.png", 10, false, false}, // the window's
    };
    std::vector<std::unique_ptr<QFile>> holds;
    for (const auto& f : files) {
        auto file = std::make_unique<QFile>(folder.filePath(f.path));
        ASSERT_TRUE(file->open(QIODevice::WriteOnly)) << f.path;
        file->write("converted");
        ASSERT_TRUE(file->flush()); // a write after the time would set it anew
        ASSERT_TRUE(file->setFileTime(QDateTime::currentDateTime().addSecs(-60 * f.ageMinutes),
                                      QFileDevice::FileModificationTime))
            << f.path;
        if (f.held) {
            ASSERT_EQ(::flock(file->handle(), LOCK_SH), 0) << f.path;
            holds.push_back(std::move(file));
        }
    }

    QProcess program;
    program.start(QStringLiteral(GLINTPOST_EXECUTABLE), {"upload", convert.path() + "/missing.png"});
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(program.exitCode(), 1);

    QStringList expected;
    for (const auto& f : files)
        if (!f.removed)
            expected.append(f.path);
    expected.sort();
    EXPECT_EQ(filesUnder(convert.path()), expected);
}

} // namespace
