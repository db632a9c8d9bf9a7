// Adds rows to a history file from a process of its own, for the test of two writers at once:
//   history_writer FILE TAG COUNT START
// It opens the file, says "ready" on standard output, waits until the file START exists, so that both
// writers begin together, and then adds COUNT rows whose addresses are https://TAG/1 … https://TAG/COUNT.
#include "history/HistoryStore.h"

#include <QFileInfo>
#include <QString>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: history_writer FILE TAG COUNT START\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    const QString start = QString::fromLocal8Bit(argv[4]);

    HistoryStore store;
    if (const CError error = store.Open(path); error.IsError()) {
        std::fprintf(stderr, "%s\n", qPrintable(error.GetText()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFileInfo::exists(start))
        QThread::msleep(1);
    for (int n = 1; n <= count; ++n) {
        HistoryEntry entry;
        entry.url = QStringLiteral("https://%1/%2").arg(tag).arg(n);
        entry.endpoint = tag;
        entry.bucket = QStringLiteral("bucket");
        entry.key = QString::number(n);
        entry.pixels = QSize(1, 1);
        entry.format = QStringLiteral("png");
        if (const CError error = store.Add(entry); error.IsError()) {
            std::fprintf(stderr, "row %d: %s\n", n, qPrintable(error.GetText()));
            return 1;
        }
    }
    return 0;
}
