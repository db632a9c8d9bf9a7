// The running window's resident memory while it sits idle, as /proc reads it: after start; once a
// 3840 x 2160 picture copied from another program is on show, and again when the window has been idle
// with it for a while; and 10 s after a 300 x 200 picture replaced it. By then the window should hold
// no more than 8 MiB above what it held after start, besides the small picture's own buffers (its rows
// in the window's buffer and the preview's copy, 4 bytes a pixel each).
// The program runs with a settings folder of its own and reads the clipboard from xclip, in the X
// session that scripts/test-session gives.
#include "tests/support/Clipboard.h"
#include "tests/support/TempUserStore.h"
#include "tests/support/Wait.h"
#include "tests/support/Xdotool.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

using testing_support::waitFor;

constexpr double MiB = 1024.0 * 1024.0;
constexpr double AllowedMiB = 8;
constexpr int IdleSeconds = 10;

// The process's resident memory in MiB, or -1 once it has gone.
double residentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// A picture with gradients and shapes, so that its PNG is of a realistic size.
QByteArray pngPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(40, 70, 120));
    sky.setColorAt(1, QColor(200, 120, 60));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        const QPointF centre((i * 97) % width, (i * 61) % height);
        QRadialGradient glow(centre, 40 + i * 3);
        glow.setColorAt(0, QColor::fromHsv(i * 9 % 360, 180, 240));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setBrush(glow);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, 40 + i * 3, 40 + i * 3);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Waits until the resident memory has not moved by more than a quarter MiB for a second.
double settledMiB(qint64 pid) {
    double last = residentMiB(pid);
    for (int steady = 0; steady < 4;) {
        QThread::msleep(250);
        const double now = residentMiB(pid);
        steady = std::abs(now - last) < 0.25 ? steady + 1 : 0;
        last = now;
    }
    return last;
}

void sleepSeconds(int seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(50);
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const testing_support::TempUserStore user;
    testing_support::TestClipboard clipboard;
    const QByteArray large = pngPicture(3840, 2160);
    const QByteArray small = pngPicture(300, 200);

    QProcess program;
    program.start(QStringLiteral(GLINTPOST_EXECUTABLE), {});
    if (!program.waitForStarted(5000) ||
        !waitFor(
            [] {
                return !testing_support::xdotool({"search", "--onlyvisible", "--name", "^Glintpost$"})
                            .isEmpty();
            },
            15000)) {
        std::fprintf(stderr, "the program did not show its window\n");
        return 1;
    }
    const qint64 pid = program.processId();
    const double started = settledMiB(pid);

    if (!clipboard.set(QStringLiteral("image/png"), large)) {
        std::fprintf(stderr, "xclip did not take the clipboard\n");
        return 1;
    }
    // The window's buffer alone takes 4 bytes a pixel once the picture has been decoded.
    const double largeBuffer = 3840.0 * 2160.0 * 4 / MiB;
    if (!waitFor([&] { return residentMiB(pid) > started + largeBuffer; }, 30000)) {
        std::fprintf(stderr, "the large picture did not arrive\n");
        return 1;
    }
    const double shown = settledMiB(pid);
    sleepSeconds(IdleSeconds);
    const double shownIdle = residentMiB(pid);

    clipboard.set(QStringLiteral("image/png"), small);
    sleepSeconds(IdleSeconds);
    const double replaced = residentMiB(pid);
    const double smallBuffers = 2 * 300.0 * 200.0 * 4 / MiB;
    const double goal = started + AllowedMiB + smallBuffers;

    std::printf("resident memory of the idle window, MiB\n");
    std::printf("  after start                                  %8.1f\n", started);
    std::printf("  3840x2160 picture on show                    %8.1f\n", shown);
    std::printf("  the same, %2d s idle                          %8.1f\n", IdleSeconds, shownIdle);
    std::printf("  %2d s after a 300x200 picture replaced it     %8.1f   goal <= %.1f: %s\n", IdleSeconds,
                replaced, goal, replaced <= goal ? "met" : "MISSED");
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    return 0;
}
