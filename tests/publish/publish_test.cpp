#include "publish/CopyData.h"
#include "publish/DragData.h"
#include "publish/HtmlFormat.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace {

PublishedPicture published(const QString& url, int width, int height) {
    return {url, QSize(width, height), OutputFormat::Png};
}

TEST(ImgTag, FormatsUrlAndSize) {
    EXPECT_EQ(
        BuildImgTag(published("http://b.s3.example/u/x.png", 640, 480)),
        "<img src=\"http://b.s3.example/u/x.png\" alt=\"image\" width=\"640\" height=\"480\" border=\"0\"/>");
    // 55 characters besides the URL and the numbers, and a percent sign in the URL stays as it is.
    EXPECT_EQ(BuildImgTag(published("a%2b", 1, 2)).size(), 55 + 4 + 2);
    EXPECT_TRUE(BuildImgTag(published("a%2b", 1, 2)).contains("a%2b"));
}

// A custom address base or user id comes from the user's settings: whatever it holds stays inside
// the attribute.
TEST(ImgTag, TheAddressCannotLeaveItsAttribute) {
    const struct {
        const char* name;
        const char* url;
        const char* src;
    } cases[] = {
        {"quote and markup", "http://b.s/u\" onerror=\"alert(1)/<script>.png",
         "http://b.s/u&quot; onerror=&quot;alert(1)/&lt;script&gt;.png"},
        {"ampersand of a query", "https://cdn.example/i?a=1&b=2/x.png",
         "https://cdn.example/i?a=1&amp;b=2/x.png"},
        {"apostrophe stays", "http://b.s/o'neil/x.png", "http://b.s/o'neil/x.png"},
        // The HTML Format header's placeholders, inside the address, belong to the address.
        {"header placeholders", "http://b.s/_End_HTML__End_Frag_/x.png",
         "http://b.s/_End_HTML__End_Frag_/x.png"},
    };
    for (const auto& c : cases) {
        const PublishedPicture picture = published(QString::fromUtf8(c.url), 3, 4);
        const QString tag = BuildImgTag(picture);
        EXPECT_EQ(tag, QStringLiteral("<img src=\"%1\" alt=\"image\" width=\"3\" height=\"4\" border=\"0\"/>")
                           .arg(QString::fromUtf8(c.src)))
            << c.name;
        // The HTML Format document's offsets count the escaped snippet.
        const QString doc = BuildHtmlFormat(picture);
        EXPECT_EQ(doc.mid(143, tag.size()), tag) << c.name;
        EXPECT_EQ(doc.mid(143 + tag.size(), 20), "\r\n<!--EndFragment-->") << c.name;
    }
}

TEST(HtmlFormat, HeaderOffsetsPointIntoTheDocument) {
    // The end offsets are written out in full, so that a row checks the numbers themselves and not
    // the arithmetic that produced them.
    const struct {
        const char* name;
        int length;
        const char* endHtml;
        const char* endFragment;
        int size;
    } cases[] = {
        {"empty snippet", 0, "0000000181", "0000000143", 181},
        {"one character", 1, "0000000182", "0000000144", 182},
        {"77 characters", 77, "0000000258", "0000000220", 258},
        {"300 characters", 300, "0000000481", "0000000443", 481},
    };
    for (const auto& c : cases) {
        const QString snippet(c.length, u's');
        const QString doc = BuildHtmlFormat(snippet);
        EXPECT_EQ(doc.size(), c.size) << c.name;
        EXPECT_TRUE(doc.startsWith("Version:0.9\r\nStartHTML:0000000105\r\n")) << c.name;
        EXPECT_TRUE(doc.contains(QString("EndHTML:%1\r\n").arg(c.endHtml))) << c.name;
        EXPECT_TRUE(
            doc.contains(QString("StartFragment:0000000143\r\nEndFragment:%1\r\n").arg(c.endFragment)))
            << c.name;
        EXPECT_EQ(doc.mid(105, 6), "<html>") << c.name;
        EXPECT_EQ(doc.mid(143, c.length), snippet) << c.name;
        EXPECT_EQ(doc.mid(143 + c.length, 20), "\r\n<!--EndFragment-->") << c.name;
        EXPECT_TRUE(doc.endsWith("</body>\r\n</html>")) << c.name;
    }
}

TEST(DragData, OwnFormatsFirstThenTheUrlAsText) {
    const QString url = "http://bkt.s3.localhost:9000/0123456789abcdef/6b29fc40ca471067b31d00dd010662da.png";
    const PublishedPicture picture = published(url, 10, 20);
    const QString tag = BuildImgTag(picture);
    const QString doc = BuildHtmlFormat(tag);
    const auto data = BuildDragData(picture);

    // Nothing that text editors open as a file or mail attaches: no uri-list and no Netscape URL.
    EXPECT_EQ(data->formats(), (QStringList{"text/html", "HTML Format", "UniformResourceLocator",
                                            "UniformResourceLocatorW", "text/plain"}));
    // A browser keeps a terminating zero of text/html as a character of the markup.
    EXPECT_EQ(data->data("text/html"), tag.toUtf8());
    EXPECT_EQ(data->data("HTML Format"), doc.toUtf8() + '\0');
    EXPECT_EQ(data->data("UniformResourceLocator"), url.toUtf8() + '\0');
    const QByteArray wide = data->data("UniformResourceLocatorW");
    ASSERT_EQ(wide.size(), 2 * url.size() + 2);
    EXPECT_EQ(wide.right(2), QByteArray(2, '\0'));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.constData()), url.size()), url);
    EXPECT_EQ(data->data("text/plain"), url.toUtf8());
}

TEST(DragData, TextBeyondOneByteKeepsTheSnippetInUtf8) {
    const QString url = "http://b.example/\u00fcber.png";
    const auto data = BuildDragData(published(url, 1, 1));
    EXPECT_EQ(data->formats(), (QStringList{"text/html", "UniformResourceLocatorW", "text/plain"}));
    EXPECT_EQ(data->data("text/html"), "<img src=\"http://b.example/\xc3\xbc"
                                       "ber.png\" alt=\"image\" width=\"1\" height=\"1\" "
                                       "border=\"0\"/>");
    EXPECT_EQ(data->data("text/plain"), "http://b.example/\xc3\xbc"
                                        "ber.png");
    EXPECT_FALSE(SingleByteBlock("\u00e9").has_value());
    EXPECT_EQ(*SingleByteBlock("ab"), QByteArray("ab", 3));
}

// What each copy command puts on the clipboard, byte for byte; a program that takes no markup
// pastes the address.
TEST(CopyData, EachCommandGivesItsFormatsAndBytes) {
    const QString url = "https://cdn.example/i?a=1&b=2/x.png";
    const struct {
        const char* name; // the entry's --format value
        QStringList formats;
        QByteArray html;
        QByteArray text;
    } cases[] = {
        {"url", {"text/plain"}, {}, "https://cdn.example/i?a=1&b=2/x.png"},
        {"html",
         {"text/html", "text/plain"},
         "<img src=\"https://cdn.example/i?a=1&amp;b=2/x.png\" alt=\"image\" width=\"7\" height=\"5\" "
         "border=\"0\"/>",
         "https://cdn.example/i?a=1&b=2/x.png"},
        {"markdown", {"text/plain"}, {}, "![](https://cdn.example/i?a=1&b=2/x.png)"},
    };
    for (const auto& c : cases) {
        const CopyEntry* entry = CopyEntryNamed(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        const auto data = BuildCopyData(published(url, 7, 5), *entry);
        EXPECT_EQ(data->formats(), c.formats) << c.name;
        EXPECT_EQ(data->data("text/html"), c.html) << c.name;
        EXPECT_EQ(data->data("text/plain"), c.text) << c.name;
    }
}

} // namespace
