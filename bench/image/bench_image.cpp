// Picture handling under load: repainting while scrolling a large fitted picture (with the drawable
// picture cached, and made anew at every paint as a comparison), the time from a clipboard change to a
// ready preview, through X11 and through the Wayland listener, and the cost of Convert next to the
// encoder called directly. Runs in an X server.
#include "app/GlintpostDlg.h"
#include "base/AppStrings.h"
#include "image/AlphaCheck.h"
#include "image/ClipboardPicture.h"
#include "image/Decoder.h"
#include "image/PictureCache.h"
#include "image/PictureMemory.h"
#include "image/PixelFormat.h"
#include "kit/DialogTemplate.h"
#include "preview/StaticBitmap.h"
#include "resources/ResourceIds.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <time.h>

namespace {

// Something like a photograph: smooth gradients, shapes and a little noise, so that encoders and
// scalers do real work.
QImage photoLike(int width, int height, bool withAlpha = false) {
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(12));
            row[x] = qRgba((x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255,
                           ((x + y) / 8 + noise) & 255, withAlpha ? (x * 255 / width) : 255);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(i * 9, 160, 220, withAlpha ? 180 : 255));
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), width / 20.0,
                            height / 20.0);
    }
    return image;
}

// A screenshot: flat areas, lines of text and a few pictures, as screens mostly are.
QImage screenshot(int width, int height, QColor desk) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(desk);
    QPainter painter(&image);
    QRandomGenerator random(3);
    for (int w = 0; w < 6; ++w) {
        const QRect window(random.bounded(width - 900), random.bounded(height - 700), 900, 700);
        painter.fillRect(window, Qt::white);
        painter.fillRect(window.adjusted(0, 0, 0, -670), QColor(60, 90, 140));
        for (int line = 0; line < 30; ++line)
            painter.drawText(window.adjusted(10, 40 + line * 20, -10, 0),
                             "The quick brown fox jumps over the lazy dog "
                             "while the preview scrolls smoothly.");
    }
    painter.drawImage(QRect(100, 100, 640, 480), photoLike(640, 480));
    return image;
}

QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// Two 3840 x 2160 screens that differ in height by one row, so that each copy of one after the other
// is seen as a new picture.
constexpr std::array<int, 2> ScreenHeights{2160, 2159};

std::array<QByteArray, 2> alternatingScreens() {
    return {encoded(screenshot(3840, ScreenHeights[0], QColor(40, 80, 120)), "png"),
            encoded(screenshot(3840, ScreenHeights[1], QColor(120, 80, 40)), "png")};
}

class FixedOwner : public PreviewOwner {
public:
    explicit FixedOwner(int maxSize) : m_max(maxSize) {}
    int MaxImageSize() const override { return m_max; }
    bool HasImage() const override { return true; }
    QString ConvertFolder() const override { return {}; }
    void OnImageChanged() override {}
    void UpdateStatusLine() override {}
    void SelectFormatRadio(std::uint32_t) override {}
    void ShowCornerBox(bool) override {}
    void ReportRefusedFile(const QString&, const CError&) override {} // only drops report here

private:
    int m_max;
};

// A shown preview of 800 x 600 in a window of its own.
struct ShownPreview {
    explicit ShownPreview(int maxSize) : owner(maxSize) {
        window.resize(820, 620);
        preview = new CStaticBitmap(&window);
        preview->setGeometry(10, 10, 802, 602);
        preview->SetOwner(&owner);
        preview->setAcceptDrops(true);
        window.show();
        QApplication::processEvents();
    }
    FixedOwner owner;
    QWidget window;
    CStaticBitmap* preview = nullptr;
};

struct LargePictures {
    LargePictures() {
        const QImage photo = photoLike(4000, 3000);
        jpegPath = dir.path() + "/photo.jpg";
        QImageWriter(jpegPath, "jpeg").write(photo);
        pixels.resize(std::size_t(photo.sizeInBytes()));
        std::memcpy(pixels.data(), photo.constBits(), pixels.size());
    }
    QTemporaryDir dir;
    QString jpegPath;
    std::vector<std::uint8_t> pixels;
};

LargePictures& largePictures() {
    static LargePictures pictures;
    return pictures;
}

enum Source { JpegFile, ClipboardPixels };
enum Measured { WholeRepaint, OwnPainting };

// One paint per iteration while the picture is scrolled a page at a time. WholeRepaint is what the
// screen gets: the control, its two bars and the copy to the X server. OwnPainting is the control's
// own drawing of background and picture, rendered off screen without its bars.
void BM_RepaintWhileScrolling(benchmark::State& state) {
    const auto source = static_cast<Source>(state.range(0));
    const bool cached = state.range(1) != 0;
    const auto measured = static_cast<Measured>(state.range(2));
    ShownPreview shown(2000);
    CStaticBitmap& preview = *shown.preview;
    preview.SetPictureCaching(cached);
    LargePictures& pictures = largePictures();
    if (source == JpegFile) {
        if (const CError error = preview.LoadDroppedFile(pictures.jpegPath); error.IsError()) {
            state.SkipWithError(error.GetText().toStdString().c_str());
            return;
        }
    } else {
        preview.SetImageData(pictures.pixels.data(), std::uint32_t(pictures.pixels.size()), 4000, 3000,
                             PixelFormat32bppRGB);
    }
    preview.repaint(); // the first paint after a new picture is not scrolling
    QImage offScreen(preview.size(), QImage::Format_RGB32);
    int step = 0;
    for (auto _ : state) {
        preview.verticalScrollBar()->setValue((step++ % 8) * 100);
        preview.horizontalScrollBar()->setValue((step % 5) * 100);
        if (measured == WholeRepaint)
            preview.repaint();
        else
            preview.render(&offScreen, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    state.SetLabel(QStringLiteral("4000 x 3000 shown at %1 x %2 in 800 x 600")
                       .arg(preview.fittedWidth())
                       .arg(preview.fittedHeight())
                       .toStdString());
}
BENCHMARK(BM_RepaintWhileScrolling)
    ->ArgNames({"source", "cached", "own"})
    ->ArgsProduct({{JpegFile, ClipboardPixels}, {1}, {WholeRepaint, OwnPainting}})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintWhileScrolling)
    ->ArgNames({"source", "cached", "own"})
    ->ArgsProduct({{JpegFile, ClipboardPixels}, {0}, {WholeRepaint, OwnPainting}})
    ->Iterations(8)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

class BenchDlg : public CGlintpostDlg {
public:
    using CGlintpostDlg::OnInitDialog;
};

bool copyFromProcess(const char* mime, const QByteArray& data) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", mime, "-i"});
    if (!xclip.waitForStarted(5000))
        return false;
    xclip.write(data);
    xclip.closeWriteChannel();
    return xclip.waitForFinished(20000) && xclip.exitCode() == 0;
}

// From the moment another program owns the clipboard with a new 3840 x 2160 PNG until the preview
// holds it and has painted it once (at the default maximum size of 500). notified_ms is the part before
// the program hears of the change.
void BM_ClipboardChangeToReadyPreview(benchmark::State& state) {
    QElapsedTimer timer;
    // Connected before the window connects its own handler, so that it sees the change first: the time
    // to it is the X server's and the other program's part.
    double notifiedMs = 0;
    const QMetaObject::Connection notified =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                         [&] { notifiedMs += double(timer.nsecsElapsed()) / 1e6; });
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(notified); });
    BenchDlg dlg;
    if (!dlg.OnInitDialog()) {
        state.SkipWithError("the main window did not start");
        return;
    }
    dlg.show();
    QApplication::processEvents();
    auto* preview = kit::findControl<CStaticBitmap>(&dlg, res::IDC_PREVIEW);
    const std::array<QByteArray, 2> screens = alternatingScreens();
    int which = 0;
    for (auto _ : state) {
        const int height = ScreenHeights[which];
        if (!copyFromProcess("image/png", screens[which])) {
            state.SkipWithError("xclip failed");
            return;
        }
        timer.start();
        while (preview->sourceHeight() != height && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        preview->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        which = 1 - which;
    }
    state.counters["notified_ms"] = notifiedMs / double(state.iterations());
    state.SetLabel(QStringLiteral("PNG of %1 KB").arg(screens[0].size() / 1024).toStdString());
}
BENCHMARK(BM_ClipboardChangeToReadyPreview)
    ->UseManualTime()
    ->Iterations(6)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// From the start of the program that copies a new 3840 x 2160 PNG until the preview holds it and has
// painted it once: through X11 (xclip and the window on the X server), and through the Wayland
// listener (wl-copy on a headless sway started for this benchmark; the window stays on the X server,
// as the listener does not need it there). listener_vs_x11 is the listener's mean over X11's, from the
// X11 run just before.
enum CopyPath { X11Copy, WaylandListener };

// A headless sway for the length of one benchmark, started by the tests' launcher.
class HeadlessSway {
public:
    HeadlessSway() {
        // The compositor runs as a user of its own, who must get through to its folder.
        QFile::setPermissions(m_dir.path(),
                              QFile::permissions(m_dir.path()) | QFile::ExeGroup | QFile::ExeOther);
        if (m_dir.isValid() &&
            QProcess::execute(m_launcher, {"start", "sway", m_dir.filePath("sway")}) == 0) {
            QFile env(m_dir.filePath("sway/env"));
            if (env.open(QIODevice::ReadOnly))
                for (const QByteArray& line : env.readAll().split('\n'))
                    if (line.startsWith("WAYLAND_DISPLAY="))
                        m_socket = line.mid(int(std::strlen("WAYLAND_DISPLAY=")));
        }
    }
    ~HeadlessSway() { QProcess::execute(m_launcher, {"stop", m_dir.filePath("sway")}); }
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;
    QByteArray socket() const { return m_socket; }

private:
    QString m_launcher = qEnvironmentVariable("GLINTPOST_ROOT") + "/tests/support/peers/wayland-desktop";
    QTemporaryDir m_dir;
    QByteArray m_socket;
};

double x11CopyMeanMs = 0;

void BM_CopyToReadyPreview(benchmark::State& state) {
    const auto path = CopyPath(state.range(0));
    std::unique_ptr<HeadlessSway> sway;
    if (path == WaylandListener) {
        sway = std::make_unique<HeadlessSway>();
        if (sway->socket().isEmpty()) {
            state.SkipWithError("sway did not start");
            return;
        }
        qputenv("WAYLAND_DISPLAY", sway->socket());
    }
    const auto forget = qScopeGuard([] { qunsetenv("WAYLAND_DISPLAY"); });
    BenchDlg dlg;
    if (!dlg.OnInitDialog() || dlg.clipboardListenerActive() != (path == WaylandListener)) {
        state.SkipWithError("the main window did not start with the clipboard path asked for");
        return;
    }
    dlg.show();
    QApplication::processEvents();
    auto* preview = kit::findControl<CStaticBitmap>(&dlg, res::IDC_PREVIEW);
    const std::array<QByteArray, 2> screens = alternatingScreens();
    int which = 0;
    std::list<QProcess> copiers;
    double totalMs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        const int height = ScreenHeights[which];
        QProcess& copier = copiers.emplace_back();
        timer.start();
        if (path == X11Copy)
            copier.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-i"});
        else
            copier.start("wl-copy", {"--foreground", "--type", "image/png"});
        copier.write(screens[which]);
        copier.closeWriteChannel();
        while (preview->sourceHeight() != height && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        preview->repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        totalMs += ms;
        which = 1 - which;
    }
    for (QProcess& copier : copiers) {
        copier.kill();
        copier.waitForFinished();
    }
    const double meanMs = totalMs / double(state.iterations());
    if (path == X11Copy)
        x11CopyMeanMs = meanMs;
    else if (x11CopyMeanMs > 0)
        state.counters["listener_vs_x11"] = meanMs / x11CopyMeanMs;
    state.SetLabel(path == X11Copy ? "xclip, X11" : "wl-copy, Wayland listener");
}
BENCHMARK(BM_CopyToReadyPreview)
    ->ArgName("wayland")
    ->Arg(X11Copy)
    ->Arg(WaylandListener)
    ->UseManualTime()
    ->Iterations(6)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Milliseconds of processor time of this process, its thread pool included.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Page faults of this process so far: each first touch of a page the process has not used yet.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The same change taken apart, stage by stage as the window runs them: the bytes read from the X
// selection, decoding (into a new buffer when the picture fills the one there is), conversion to
// 32-bit rows, taking the rows into the window's buffer, the alpha scan (left out for rows the decoder
// made opaque), fitting, and the first paint, which makes the drawable picture and draws it. Each stage
// has its mean wall time (NAME_ms), processor time of this process (NAME_cpu) and page faults
// (NAME_faults); scale is the making of
// the drawable picture on its own, paint a paint with it ready. ready is the sum of the stages up to
// the first paint.
void BM_ClipboardStages(benchmark::State& state) {
    ShownPreview shown(500);
    CStaticBitmap& preview = *shown.preview;
    const std::array<QByteArray, 2> screens = alternatingScreens();
    bool changed = false;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] { changed = true; });
    QByteArray buffer;
    std::map<std::string, double> wall;
    std::map<std::string, double> cpu;
    std::map<std::string, double> faults;
    QElapsedTimer stage;
    double stageCpu = 0;
    long stageFaults = 0;
    const auto lap = [&](const char* name) {
        wall[name] += double(stage.nsecsElapsed()) / 1e6;
        const double now = processCpuMs();
        cpu[name] += now - stageCpu;
        stageCpu = now;
        const long nowFaults = pageFaults();
        faults[name] += double(nowFaults - stageFaults);
        stageFaults = nowFaults;
        stage.start();
    };
    int which = 0;
    for (auto _ : state) {
        changed = false;
        if (!copyFromProcess("image/png", screens[which])) {
            state.SkipWithError("xclip failed");
            return;
        }
        QElapsedTimer waited;
        waited.start();
        while (!changed && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        stage.start();
        stageCpu = processCpuMs();
        stageFaults = pageFaults();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const ClipboardChoice choice = ChooseClipboardForm(data->formats());
        const QByteArray bytes = data->data(choice.mime);
        lap("read");
        QByteArray next;
        DecodedImage decoded = DecodeImageBytes(bytes, [&](QSize size, QImage::Format) -> uchar* {
            const qsizetype needed = qsizetype(size.width()) * 4 * size.height();
            if (needed < buffer.size() / 2)
                return nullptr;
            next = QByteArray(std::max(needed, buffer.size()), Qt::Uninitialized);
            return reinterpret_cast<uchar*>(next.data());
        });
        lap("decode");
        const bool opaque = !decoded.image.hasAlphaChannel() && decoded.format == "png";
        QImage rows = std::move(decoded.image);
        if (!opaque || !rows.reinterpretAsFormat(QImage::Format_ARGB32))
            if (ToBgraRows(rows).IsError())
                std::abort(); // the bench's own pictures are small
        lap("convert");
        const auto size = std::uint32_t(rows.sizeInBytes());
        preview.ReleaseBits();
        if (!next.isNull() && rows.constBits() == reinterpret_cast<const uchar*>(next.constData())) {
            std::memset(next.data() + size, 0, std::size_t(next.size()) - size);
            buffer = std::move(next);
        } else {
            if (std::uint32_t(buffer.size()) < size)
                buffer = QByteArray(qsizetype(size), '\0');
            std::memcpy(buffer.data(), rows.constBits(), size);
            std::memset(buffer.data() + size, 0, std::size_t(buffer.size()) - size);
        }
        lap("buffer");
        const std::uint32_t format =
            opaque ? PixelFormat32bppRGB
                   : CheckAlphaBytes(std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), size), false);
        lap("alpha");
        preview.SetImageData(reinterpret_cast<const std::uint8_t*>(buffer.constData()), size, rows.width(),
                             rows.height(), format);
        lap("fit");
        preview.repaint();
        lap("first_paint");
        benchmark::DoNotOptimize(
            PrepareForDrawing(QImage(reinterpret_cast<const uchar*>(buffer.constData()), rows.width(),
                                     rows.height(), rows.width() * 4, RowFormatFor(format)),
                              QSize(preview.fittedWidth(), preview.fittedHeight()), true));
        lap("scale");
        preview.repaint();
        lap("paint");
        which = 1 - which;
    }
    for (auto* totals : {&wall, &cpu}) {
        double ready = 0;
        for (const char* name : {"read", "decode", "convert", "buffer", "alpha", "fit", "first_paint"})
            ready += (*totals)[name];
        (*totals)["ready"] = ready;
    }
    for (const auto& [name, ms] : wall)
        state.counters[name + "_ms"] = ms / double(state.iterations());
    for (const auto& [name, ms] : cpu)
        state.counters[name + "_cpu"] = ms / double(state.iterations());
    for (const auto& [name, count] : faults)
        state.counters[name + "_faults"] = count / double(state.iterations());
    state.SetLabel(QStringLiteral("PNG of %1 KB").arg(screens[0].size() / 1024).toStdString());
}
BENCHMARK(BM_ClipboardStages)
    ->Iterations(6)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The decoding part of the above on its own.
void BM_DecodeScreenshotPng(benchmark::State& state) {
    const QByteArray png = encoded(screenshot(3840, 2160, QColor(40, 80, 120)), "png");
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeImageBytes(png));
}
BENCHMARK(BM_DecodeScreenshotPng)->Unit(benchmark::kMillisecond);

struct ConvertInput {
    ConvertInput() : picture(photoLike(2000, 1500)) {
        pixels.resize(std::size_t(picture.sizeInBytes()));
        std::memcpy(pixels.data(), picture.constBits(), pixels.size());
    }
    QImage picture;
    std::vector<std::uint8_t> pixels;
    QTemporaryDir dir;
};

ConvertInput& convertInput() {
    static ConvertInput input;
    return input;
}

enum Way { ThroughConvert, WriterDirectly };

// PNG (library default compression) and JPEG (quality 75) of a 2000 x 1500 picture.
void BM_Encode(benchmark::State& state) {
    const bool png = state.range(0) == 0;
    const auto way = static_cast<Way>(state.range(1));
    ConvertInput& input = convertInput();
    FixedOwner owner(4000);
    CStaticBitmap preview;
    preview.SetOwner(&owner);
    preview.SetImageData(input.pixels.data(), std::uint32_t(input.pixels.size()), 2000, 1500,
                         PixelFormat32bppRGB);
    const QString path = input.dir.path() + (png ? "/out.png" : "/out.jpg");
    for (auto _ : state) {
        if (way == ThroughConvert) {
            // Convert creates its file exclusively and refuses the one the last round left.
            state.PauseTiming();
            QFile::remove(path);
            state.ResumeTiming();
            const CError error = preview.Convert(path, png ? "image/png" : "image/jpeg", png ? 100 : 75);
            if (error.IsError())
                state.SkipWithError(error.GetText().toStdString().c_str());
        } else {
            QImageWriter writer(path, png ? "png" : "jpeg");
            if (!png)
                writer.setQuality(75);
            writer.write(input.picture);
        }
    }
}
BENCHMARK(BM_Encode)
    ->ArgNames({"jpeg", "direct"})
    ->Args({0, ThroughConvert})
    ->Args({0, WriterDirectly})
    ->Args({1, ThroughConvert})
    ->Args({1, WriterDirectly})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // As the program does.
    KeepPictureBuffersOnTheHeap();
    QApplication app(argc, argv);
    InitAppStrings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
