#include "settings/VersionInfo.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* name;
    QString file;
    double announced;
    QString home, download, help, message;
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, TakesSectionsInOrder) {
    const ParseCase& c = GetParam();
    Settings settings;
    settings.m_home_url = "old-home";
    settings.m_download_url = "old-download";
    settings.m_help_url = "old-help";
    settings.m_message = "old-message";
    EXPECT_DOUBLE_EQ(ParseVersionInfo(c.file, settings), c.announced);
    EXPECT_EQ(settings.m_home_url, c.home);
    EXPECT_EQ(settings.m_download_url, c.download);
    EXPECT_EQ(settings.m_help_url, c.help);
    EXPECT_EQ(settings.m_message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Parse,
    testing::Values(
        ParseCase{"complete",
                  "junk\r\n[CurrentVersion] 1.3 \r\n[HomepageURL]example.org\r\n[DownloadURL] "
                  "http://dl.example.org/x "
                  "\r\n[HelpURL]http://example.org/help\r\n[Message]\r\n  New:\r\n\r\n- faster\r\n",
                  1.3, "http://example.org", "http://dl.example.org/x", "http://example.org/help",
                  "New:\r\n\r\n- faster"},
        ParseCase{"line_feeds_only",
                  "[CurrentVersion]1.5\n[HomepageURL]a\n[DownloadURL]b\n[HelpURL]c\n[Message]hi\n", 1.5,
                  "http://a", "http://b", "http://c", "hi"},
        ParseCase{"help_missing", "[CurrentVersion]2\r\n[HomepageURL]h\r\n[DownloadURL]d\r\n[Message]m", 2,
                  "http://h", "http://d", "old-help", "old-message"},
        ParseCase{
            "web_schemes_kept_in_any_case",
            "[CurrentVersion]1\r\n[HomepageURL]https://secure.example\r\n[DownloadURL]HTTP://LOUD.example\r\n"
            "[HelpURL]HtTpS://mixed.example\r\n",
            1, "https://secure.example", "HTTP://LOUD.example", "HtTpS://mixed.example", "old-message"},
        ParseCase{"other_scheme_is_not_opened_as_is",
                  "[CurrentVersion]1\r\n[HomepageURL]file:///etc/passwd\r\n[DownloadURL]\r\n", 1,
                  "http://file:///etc/passwd", "http://", "old-help", "old-message"},
        ParseCase{"server_error_page", "<html><body>404 Not Found</body></html>", 0, "old-home",
                  "old-download", "old-help", "old-message"},
        ParseCase{"version_with_junk", "[CurrentVersion]  1.25beta\r\n", 1.25, "old-home", "old-download",
                  "old-help", "old-message"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeadingDecimal, ReadsLikeADecimalNumber) {
    EXPECT_DOUBLE_EQ(LeadingDecimal("1.21"), 1.21);
    EXPECT_DOUBLE_EQ(LeadingDecimal(" -2.5e1x"), -25);
    EXPECT_DOUBLE_EQ(LeadingDecimal(".5"), 0.5);
    EXPECT_DOUBLE_EQ(LeadingDecimal("v1"), 0);
    EXPECT_GT(LeadingDecimal("1.3"), LeadingDecimal("1.21"));
    EXPECT_LT(LeadingDecimal("1.10"), LeadingDecimal("1.9"));
}

struct WrapCase {
    const char* name;
    QString text;
    QString expected;
};

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksAtTheLastSpaceWithinWidth) {
    EXPECT_EQ(WrapText(GetParam().text, 80), GetParam().expected);
}

const QString A40 = QString(40, u'a'), B59 = QString(59, u'b'), C100 = QString(100, u'c'),
              D80 = QString(80, u'd');

INSTANTIATE_TEST_SUITE_P(
    Lines, Wrap,
    testing::Values(WrapCase{"one_break_at_40", A40 + " " + B59, A40 + "\r\n" + B59 + "\r\n"},
                    WrapCase{"long_word_stays_whole", A40 + " " + C100, A40 + "\r\n" + C100 + "\r\n"},
                    WrapCase{"no_space_stays_whole", C100, C100 + "\r\n"},
                    WrapCase{"exactly_width_unbroken", D80, D80 + "\r\n"},
                    WrapCase{"space_at_width_breaks", D80 + " tail", D80 + "\r\ntail\r\n"},
                    WrapCase{"leading_space_never_breaks", " " + C100, " " + C100 + "\r\n"},
                    WrapCase{"empty_lines_kept", "a\r\r\nb", "a\r\n\r\nb\r\n"},
                    WrapCase{"line_feeds_alone_join", "a\nb", "ab\r\n"},
                    WrapCase{"several_breaks", A40 + " " + A40 + " " + A40,
                             A40 + "\r\n" + A40 + "\r\n" + A40 + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
