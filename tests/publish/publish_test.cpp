#include "publish/DragData.h"
#include "publish/HtmlFormat.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace {

TEST(ImgTag, FormatsUrlAndSize) {
    EXPECT_EQ(
        BuildImgTag("http://b.s3.example/u/x.png", 640, 480),
        "<img src=\"http://b.s3.example/u/x.png\" alt=\"image\" width=\"640\" height=\"480\" border=\"0\"/>");
    // 55 characters besides the URL and the numbers, and a percent sign in the URL stays as it is.
    EXPECT_EQ(BuildImgTag("a%2b", 1, 2).size(), 55 + 4 + 2);
    EXPECT_TRUE(BuildImgTag("a%2b", 1, 2).contains("a%2b"));
}

TEST(HtmlFormat, HeaderOffsetsPointIntoTheDocument) {
    for (const int length : {0, 1, 77, 300}) {
        const QString snippet(length, u'x');
        const QString doc = BuildHtmlFormat(snippet);
        EXPECT_EQ(doc.size(), 181 + length);
        EXPECT_TRUE(doc.startsWith("Version:0.9\r\nStartHTML:0000000105\r\n"));
        EXPECT_TRUE(doc.contains(QString("EndHTML:%1\r\n").arg(181 + length, 10, 10, QChar('0'))));
        EXPECT_TRUE(doc.contains(
            QString("StartFragment:0000000143\r\nEndFragment:%1\r\n").arg(143 + length, 10, 10, QChar('0'))));
        EXPECT_EQ(doc.mid(105, 6), "<html>");
        EXPECT_EQ(doc.mid(143, length), snippet);
        EXPECT_EQ(doc.mid(143 + length, 20), "\r\n<!--EndFragment-->");
        EXPECT_TRUE(doc.endsWith("</body>\r\n</html>"));
    }
}

TEST(HtmlFormat, WorkedExampleOf77Characters) {
    const QString doc = BuildHtmlFormat(QString(77, u's'));
    EXPECT_TRUE(doc.contains("EndHTML:0000000258"));
    EXPECT_TRUE(doc.contains("EndFragment:0000000220"));
    EXPECT_EQ(doc.size(), 258);
}

TEST(DragData, OwnFormatsFirstWithTerminators) {
    const QString url = "http://bkt.s3.localhost:9000/0123456789abcdef/6b29fc40ca471067b31d00dd010662da.png";
    const QString tag = BuildImgTag(url, 10, 20);
    const QString doc = BuildHtmlFormat(tag);
    const auto data = BuildDragData(tag, doc, url);

    const QStringList formats = data->formats();
    ASSERT_GE(formats.size(), 4);
    EXPECT_EQ(formats.mid(0, 4),
              (QStringList{"text/html", "HTML Format", "UniformResourceLocator", "UniformResourceLocatorW"}));
    EXPECT_EQ(data->data("text/html"), tag.toUtf8() + '\0');
    EXPECT_EQ(data->data("HTML Format"), doc.toUtf8() + '\0');
    EXPECT_EQ(data->data("UniformResourceLocator").size(), url.size() + 1);
    const QByteArray wide = data->data("UniformResourceLocatorW");
    ASSERT_EQ(wide.size(), 2 * url.size() + 2);
    EXPECT_EQ(wide.right(2), QByteArray(2, '\0'));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.constData()), url.size()), url);

    EXPECT_EQ(data->data("text/uri-list"), url.toUtf8() + "\r\n");
    EXPECT_EQ(data->data("text/plain"), url.toUtf8());
    EXPECT_EQ(data->data("_NETSCAPE_URL"), url.toUtf8() + "\n6b29fc40ca471067b31d00dd010662da.png");
    const QByteArray moz = data->data("text/x-moz-url");
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(moz.constData()), moz.size() / 2),
              url + "\n6b29fc40ca471067b31d00dd010662da.png");
}

TEST(DragData, TextThatNeedsMoreBytesIsLeftOut) {
    const QString url = "http://b.example/\u00fcber.png";
    const auto data = BuildDragData(BuildImgTag(url, 1, 1), BuildHtmlFormat(BuildImgTag(url, 1, 1)), url);
    EXPECT_FALSE(data->hasFormat("text/html"));
    EXPECT_FALSE(data->hasFormat("HTML Format"));
    EXPECT_FALSE(data->hasFormat("UniformResourceLocator"));
    EXPECT_EQ(data->formats().first(), "UniformResourceLocatorW");
    EXPECT_FALSE(SingleByteBlock("\u00e9").has_value());
    EXPECT_EQ(*SingleByteBlock("ab"), QByteArray("ab", 3));
}

} // namespace
