// Every dialog shows all of its texts in the fonts Linux desktops use, at device pixel scale 1 and 2, at
// the least size the user can make it.
// The scale is fixed when the application starts, so CTest runs this program once per scale.
#include "app/HistoryDlg.h"
#include "base/AppStrings.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/SettingsDlg.h"
#include "dialogs/StorageDlg.h"
#include "dialogs/VersionDlg.h"
#include "kit/DialogTemplate.h"
#include "preview/StaticBitmap.h"
#include "resources/ResourceIds.h"

#include "tests/support/RecordingPresenter.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/TestableDlg.h"
#include "tests/support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct FontCase {
    const char* name;
    const char* family;
    int pointSize; // the size the desktops that ship the font use for their dialogs
    const char* package;
};

const FontCase Fonts[] = {
    {"DejaVuSans", "DejaVu Sans", 9, "fonts-dejavu-core"},
    {"NotoSans", "Noto Sans", 10, "fonts-noto-core"},
    {"Cantarell", "Cantarell", 11, "fonts-cantarell"},
};

// Everything a dialog needs around it: its own store, a settings record and the message presenter.
struct Surroundings {
    testing_support::TempUserStore user;
    testing_support::RecordingPresenter presenter;
    QTemporaryDir convertRoot;
    Settings settings;
};

using Opener = std::function<std::unique_ptr<QDialog>(Surroundings&)>;

struct DialogCase {
    const char* name;
    Opener open;
};

void PrintTo(const FontCase& font, std::ostream* out) {
    *out << font.family << ' ' << font.pointSize << "pt";
}
void PrintTo(const DialogCase& dialog, std::ostream* out) {
    *out << dialog.name;
}

// A picture whose file is over 100 KB: noise in one corner, one colour elsewhere.
QImage noisyPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QRandomGenerator random(3);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

// Each dialog as it looks once its start-up has run, before its modal loop would begin.
const DialogCase Dialogs[] = {
    {"Main",
     [](Surroundings& s) -> std::unique_ptr<QDialog> {
         s.user.writeValue(s.user.appFile(), "m_convert_folder", s.convertRoot.path() + "/convert/");
         auto dlg = std::make_unique<testing_support::TestableDlg>();
         dlg->SetVersionCheck([] { return CError(); });
         if (!dlg->OnInitDialog())
             return nullptr;
         return dlg;
     }},
    // The status line's text is set while the window runs, and is longest for a large file of the
    // largest size a picture is fitted to.
    {"MainWithALargeFile",
     [](Surroundings& s) -> std::unique_ptr<QDialog> {
         s.user.writeValue(s.user.appFile(), "m_convert_folder", s.convertRoot.path() + "/convert/");
         s.user.writeValue(s.user.appFile(), "m_max_image_size", "2000");
         auto dlg = std::make_unique<testing_support::TestableDlg>();
         dlg->SetVersionCheck([] { return CError(); });
         if (!dlg->OnInitDialog())
             return nullptr;
         const QString path = s.convertRoot.filePath(QStringLiteral("large.png"));
         if (!noisyPicture(2000, 1500).save(path))
             return nullptr;
         dlg->OpenPicture(path);
         auto* preview = dlg->findChild<CStaticBitmap*>();
         if (!preview || preview
                             ->Convert(s.convertRoot.filePath(QStringLiteral("large-converted.png")),
                                       QStringLiteral("image/png"), 100)
                             .IsError())
             return nullptr;
         dlg->UpdateStatusLine();
         const QLabel* status = nullptr;
         for (QLabel* label : dlg->findChildren<QLabel*>())
             if (label->text().startsWith(QLatin1String("Size ")))
                 status = label;
         if (!status || !status->text().endsWith(QLatin1String(" Kb")))
             return nullptr;
         return dlg;
     }},
    {"Settings",
     [](Surroundings& s) -> std::unique_ptr<QDialog> {
         auto dlg = std::make_unique<CSettingsDlg>(&s.settings);
         dlg->OnInitDialog();
         return dlg;
     }},
    {"Storage",
     [](Surroundings& s) -> std::unique_ptr<QDialog> {
         auto dlg = std::make_unique<CStorageDlg>(&s.settings);
         dlg->OnInitDialog();
         return dlg;
     }},
    // The note on a pasted endpoint is shown only once the field has taken one.
    {"StorageWithEndpointNote",
     [](Surroundings& s) -> std::unique_ptr<QDialog> {
         auto dlg = std::make_unique<CStorageDlg>(&s.settings);
         dlg->OnInitDialog();
         kit::findControl<QLineEdit>(dlg.get(), res::IDC_ENDPOINT)->setText("http://s3.example.com");
         dlg->TakeEndpoint();
         return dlg;
     }},
    {"History",
     [](Surroundings& s) -> std::unique_ptr<QDialog> {
         return std::make_unique<CHistoryDlg>(s.settings, s.convertRoot.filePath(QStringLiteral("history")));
     }},
    {"About",
     [](Surroundings& s) -> std::unique_ptr<QDialog> {
         s.settings.m_version = QStringLiteral("1.0");
         auto dlg = std::make_unique<CAboutDlg>(&s.settings);
         dlg->OnInitDialog();
         return dlg;
     }},
    {"Update",
     [](Surroundings& s) -> std::unique_ptr<QDialog> {
         s.settings.m_version = QStringLiteral("1.0");
         auto dlg = std::make_unique<CVersionDlg>(
             QStringLiteral("[CurrentVersion]2.0\r\n[DownloadURL]https://example.org/get\r\n"
                            "[Message]Better pictures."),
             &s.settings);
         if (!dlg->OnInitDialog())
             return nullptr;
         return dlg;
     }},
};

// The size a control needs to show its whole text. A label that breaks its lines needs its longest
// word across and all of its lines down; anything else needs its one line.
QSize neededSize(const QWidget& control) {
    const auto* label = qobject_cast<const QLabel*>(&control);
    if (label && label->wordWrap())
        return QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
    return control.sizeHint();
}

// Where a control is in the dialog: a control may sit inside another, as a button in a button box.
QRect placeIn(const QWidget& dialog, const QWidget& control) {
    return QRect(control.mapTo(&dialog, QPoint(0, 0)), control.size());
}

QString textOf(const QWidget& control) {
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    return {};
}

class TextFit : public testing::TestWithParam<std::tuple<FontCase, DialogCase>> {
protected:
    void SetUp() override {
        InitAppStrings();
        m_font = QApplication::font();
    }
    void TearDown() override { QApplication::setFont(m_font); }

private:
    QFont m_font;
};

TEST_P(TextFit, EveryTextShowsWhole) {
    const auto& [font, dialog] = GetParam();
    if (!QFontDatabase::families().contains(QString::fromUtf8(font.family)))
        GTEST_SKIP() << font.family << " is not installed (Debian package " << font.package << ")";
    QApplication::setFont(QFont(QString::fromUtf8(font.family), font.pointSize));

    Surroundings surroundings;
    const std::unique_ptr<QDialog> dlg = dialog.open(surroundings);
    ASSERT_TRUE(dlg) << dialog.name << " did not start";
    dlg->show();
    ASSERT_TRUE(testing_support::waitFor([&] { return dlg->isVisible(); }));
    // A window that lays itself out may start larger than its least size, where a text is tightest.
    const QSize least = dlg->minimumSize();
    dlg->resize(least);
    ASSERT_TRUE(testing_support::waitFor([&] { return dlg->size() == least; }))
        << dialog.name << " stays " << dlg->width() << " x " << dlg->height() << " above its least size "
        << least.width() << " x " << least.height();

    const QString where = QStringLiteral("%1 in %2 %3pt at scale %4")
                              .arg(QString::fromUtf8(dialog.name), QString::fromUtf8(font.family))
                              .arg(font.pointSize)
                              .arg(dlg->devicePixelRatio());
    int checked = 0;
    for (const QWidget* control : dlg->findChildren<QWidget*>()) {
        const QString text = textOf(*control);
        if (text.isEmpty() || !control->isVisibleTo(dlg.get()) || control->window() != dlg.get())
            continue;
        ++checked;
        const QRect shown = placeIn(*dlg, *control);
        const QSize needed = neededSize(*control);
        const std::string what = QStringLiteral("\"%1\" (%2), shown %3 x %4 at %5,%6, needs %7 x %8")
                                     .arg(text, where)
                                     .arg(shown.width())
                                     .arg(shown.height())
                                     .arg(shown.x())
                                     .arg(shown.y())
                                     .arg(needed.width())
                                     .arg(needed.height())
                                     .toStdString();
        EXPECT_GE(shown.width(), needed.width()) << what;
        EXPECT_GE(shown.height(), needed.height()) << what;
        EXPECT_TRUE(dlg->rect().contains(shown))
            << what << ": outside the dialog of " << dlg->width() << " x " << dlg->height();
        // A neighbour drawn over the text hides it as surely as a short control does.
        for (const QWidget* other : dlg->findChildren<QWidget*>())
            if (other != control &&
                (kit::controlId(other) != kit::NoControlId || !textOf(*other).isEmpty()) &&
                other->window() == dlg.get() && !other->isAncestorOf(control) &&
                !control->isAncestorOf(other) && other->isVisibleTo(dlg.get()) &&
                placeIn(*dlg, *other).intersects(shown))
                ADD_FAILURE() << what << ": overlaps the " << other->metaObject()->className() << " at "
                              << other->x() << "," << other->y();
    }
    EXPECT_GT(checked, 0) << where.toStdString() << ": no text found";
}

INSTANTIATE_TEST_SUITE_P(Desktops, TextFit,
                         testing::Combine(testing::ValuesIn(Fonts), testing::ValuesIn(Dialogs)),
                         [](const testing::TestParamInfo<TextFit::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
