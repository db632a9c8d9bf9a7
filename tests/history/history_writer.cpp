// Adds rows to a history file from a process of its own, for the tests of several processes at once:
//   history_writer FILE TAG COUNT WHEN
// It says "ready" on standard output and waits until its standard input closes, so that all writers
// begin together; WHEN says what they begin with. With "then-write" it opens the history before it is
// ready and the writers add their rows together; with "then-open" it opens only once released, so
// that the writers open the history together. Then it adds COUNT rows whose addresses are
// https://TAG/1 … https://TAG/COUNT.
#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

bool open(HistoryStore& store, const QString& path) {
    const CError error = store.Open(path);
    if (error.IsError())
        std::fprintf(stderr, "%s\n", qPrintable(error.GetText()));
    return !error.IsError();
}

} // namespace

int main(int argc, char** argv) {
    const bool openFirst = argc == 5 && std::strcmp(argv[4], "then-write") == 0;
    if (argc != 5 || (!openFirst && std::strcmp(argv[4], "then-open") != 0)) {
        std::fprintf(stderr, "usage: history_writer FILE TAG COUNT then-write|then-open\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();

    // The SQL driver loads before the release: its loading takes longer than opening the history, and
    // would spread the openings apart.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loading"));
    QSqlDatabase::removeDatabase(QStringLiteral("loading"));
    HistoryStore store;
    if (openFirst && !open(store, path))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    // Closing a pipe wakes every reader at once, where a file polled for would release them a
    // millisecond or so apart.
    while (std::fgetc(stdin) != EOF) {
    }
    if (!openFirst && !open(store, path))
        return 1;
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
