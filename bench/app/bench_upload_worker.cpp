// A 20 MiB upload on loopback through the window's path next to the client alone, to a fast sink and
// to s3rver (the servers bench_s3_upload uses). The window's path is UploadWorker running the client
// on its thread while its progress reaches a progress bar on the user-interface thread through a
// running QApplication event loop. Its time runs from Start to the finished report on that thread,
// less the pause that leaves the full bar on screen on purpose, as the client alone is timed to
// PutFile's return; the time to the finished report with that pause is shown beside it. While the
// window's path runs, a probe on the user-interface thread asks for a repaint twice a frame and records
// how long the longest one waited; a window that repaints within a 60 Hz frame keeps that under 16.7 ms.
// idle_window measures the same without an upload, as the machine's own share of that wait. At the end
// the window's throughput is printed as a share of the client's for each server. On a busy machine run
// it with --benchmark_enable_random_interleaving=true, so that both paths see the same load.
#include "base/Error.h"
#include "bench/support/RandomFile.h"
#include "s3/S3PutClient.h"
#include "session/UploadWorker.h"
#include "tests/support/peers/S3rver.h"
#include "tests/support/peers/ScriptedHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kFileSize = 20 * kMiB;
constexpr int kSink = 0;
constexpr int kS3rver = 1;

using Target = S3Target;

// The file and both servers, made once for the whole run.
class Setup {
public:
    Setup() {
        path = CreateRandomFile(dir, QStringLiteral("0123456789abcdef0123456789abcdef.png"), kFileSize);
        test_peers::ScriptedHttpServer::Options options;
        options.fallback = test_peers::ScriptedReply::Respond(200);
        options.keptBodyBytes = 0;
        sink = std::make_unique<test_peers::ScriptedHttpServer>(std::vector<test_peers::ScriptedReply>{},
                                                                options);
    }

    Target target(int which) {
        if (which == kSink)
            return {sink->address(),
                    QStringLiteral("bench"),
                    {QStringLiteral("KEY"), QStringLiteral("SECRET")},
                    {}};
        return {s3rver.server(),
                s3rver.bucket(),
                {test_peers::S3rver::accessKey(), test_peers::S3rver::secretKey()},
                {}};
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<test_peers::ScriptedHttpServer> sink;
    test_peers::S3rver s3rver;
};

// Made in main, so that the servers stop while the application object still exists.
Setup* g_setup = nullptr;

// Seconds of every timed upload, by server and path, for the ratio printed at the end.
std::map<std::string, std::vector<double>> g_seconds;

std::string targetName(int which) {
    return which == kSink ? "sink" : "s3rver";
}

// Asks for a repaint every half frame and measures, for each, the time until the paint came: what a
// user sees of a user-interface thread that is kept busy or made to wait.
class RepaintProbe : public QWidget {
public:
    RepaintProbe() {
        setFixedSize(40, 20);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(8);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_asked.isValid()) {
                m_asked.start();
                update();
            }
        });
    }
    void Start() {
        m_longest_ns = 0;
        m_paints = 0;
        m_asked.invalidate();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    double longestMs() const { return double(m_longest_ns) / 1e6; }
    qint64 paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), (m_paints % 2) ? Qt::darkGray : Qt::lightGray);
        ++m_paints;
        if (m_asked.isValid()) {
            m_longest_ns = std::max(m_longest_ns, m_asked.nsecsElapsed());
            m_asked.invalidate();
        }
    }

private:
    QTimer m_timer;
    QElapsedTimer m_asked;
    qint64 m_longest_ns = 0;
    qint64 m_paints = 0;
};

void BM_UploadClientAlone(benchmark::State& state, int which) {
    Setup& s = *g_setup;
    const Target target = s.target(which);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const CError error =
            S3PutClient(target).PutFile(s.path, QStringLiteral("bench"), [](std::uint64_t, std::uint64_t) {});
        if (error.IsError()) {
            state.SkipWithError(error.GetText().toStdString().c_str());
            return;
        }
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        g_seconds[targetName(which) + "/client_alone"].push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_UploadThroughTheWindowPath(benchmark::State& state, int which) {
    Setup& s = *g_setup;
    const Target target = s.target(which);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new QProgressBar;
    auto* label = new QLabel;
    auto* probe = new RepaintProbe;
    layout->addWidget(bar);
    layout->addWidget(label);
    layout->addWidget(probe);
    window.show();

    UploadWorker worker;
    QEventLoop loop;
    QElapsedTimer timer;
    qint64 completeNs = 0;
    qint64 reports = 0;
    UploadOutcome outcome;
    QObject::connect(
        &worker, &UploadWorker::progressStarted, bar,
        [&] {
            bar->setRange(0, 100);
            bar->setValue(0);
            label->setText(QStringLiteral("0%"));
        },
        Qt::QueuedConnection);
    QObject::connect(
        &worker, &UploadWorker::progressChanged, bar,
        [&](int percent) {
            bar->setValue(percent);
            label->setText(FormatText("%d%%", percent));
            ++reports;
            if (percent == 100)
                completeNs = timer.nsecsElapsed();
        },
        Qt::QueuedConnection);
    QObject::connect(
        &worker, &UploadWorker::finished, &loop,
        [&](const UploadOutcome& result) {
            outcome = result;
            loop.quit();
        },
        Qt::QueuedConnection);

    double finishedSeconds = 0;
    double longestRepaintMs = 0;
    qint64 paints = 0;
    for (auto _ : state) {
        completeNs = 0;
        probe->Start();
        timer.start();
        worker.Start({s.path, target, QStringLiteral("bench"), 0});
        loop.exec();
        const double lastFinishedSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        finishedSeconds += lastFinishedSeconds;
        probe->Stop();
        longestRepaintMs = std::max(longestRepaintMs, probe->longestMs());
        paints += probe->paints();
        if (outcome.error.IsError() || completeNs == 0) {
            state.SkipWithError(outcome.error.IsError() ? outcome.error.GetText().toStdString().c_str()
                                                        : "no 100 % report");
            return;
        }
        // From the start to the outcome in the window, as the client alone is timed to the server's
        // answer, less the moment the full bar is left on screen on purpose.
        const double seconds = lastFinishedSeconds - double(UploadWorker::ProgressLingerMs) / 1e3;
        g_seconds[targetName(which) + "/window_path"].push_back(seconds);
        state.SetIterationTime(seconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.counters["finished_ms"] = finishedSeconds / iterations * 1e3;
    state.counters["reports"] = static_cast<double>(reports) / iterations;
    // The longest wait for a repaint in any upload of this repetition, and the paints per upload.
    state.counters["repaint_max_ms"] = longestRepaintMs;
    state.counters["paints"] = static_cast<double>(paints) / iterations;
}

// The same window and probe for as long as an upload to s3rver takes, without an upload: how long a
// repaint waits on this machine anyway, with whatever else it runs.
void BM_IdleWindow(benchmark::State& state) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* probe = new RepaintProbe;
    layout->addWidget(new QProgressBar);
    layout->addWidget(probe);
    window.show();
    double longestRepaintMs = 0;
    for (auto _ : state) {
        probe->Start();
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        probe->Stop();
        longestRepaintMs = std::max(longestRepaintMs, probe->longestMs());
    }
    state.counters["repaint_max_ms"] = longestRepaintMs;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The window's throughput as a share of the client's, from the medians of all timed uploads.
void printRatios() {
    for (const int which : {kSink, kS3rver}) {
        const auto client = g_seconds.find(targetName(which) + "/client_alone");
        const auto window = g_seconds.find(targetName(which) + "/window_path");
        if (client == g_seconds.end() || window == g_seconds.end() || client->second.empty() ||
            window->second.empty())
            continue;
        const double clientMs = median(client->second) * 1e3;
        const double windowMs = median(window->second) * 1e3;
        std::printf("upload_20MiB/%s: client alone %.1f ms, window path %.1f ms, window throughput %.3f "
                    "of the client's\n",
                    targetName(which).c_str(), clientMs, windowMs, clientMs / windowMs);
    }
}

// Both paths to both servers, the same number of uploads each.
void registerUploads() {
    using Function = void (*)(benchmark::State&, int);
    const std::pair<const char*, Function> paths[] = {{"client_alone", &BM_UploadClientAlone},
                                                      {"window_path", &BM_UploadThroughTheWindowPath}};
    for (const auto& [target, which] : {std::pair{"sink", kSink}, std::pair{"s3rver", kS3rver}})
        for (const auto& [path, function] : paths) {
            const std::string name = QStringLiteral("upload_20MiB/%1/%2").arg(target, path).toStdString();
            benchmark::RegisterBenchmark(
                name.c_str(), [function, which](benchmark::State& state) { function(state, which); })
                ->UseManualTime()
                ->Iterations(5)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("upload_20MiB/idle_window", &BM_IdleWindow)
        ->Iterations(5)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qputenv("no_proxy", "*");
    benchmark::Initialize(&argc, argv);
    std::optional<Setup> setup;
    try {
        setup.emplace();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_upload_worker: %s\n", e.what());
        return 1;
    }
    g_setup = &*setup;
    registerUploads();
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
