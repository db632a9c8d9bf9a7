#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>

// Reads one clipboard transfer from the read end of a pipe on the user-interface thread: the pipe is
// read whenever it has bytes, never waited on. The transfer ends at the end of the file (the writer
// closed its end, having written everything or having died), when more than maxBytes arrive, or at
// the deadline; then exactly one of finished and failed is emitted, and nothing after it.
class CPipeTransfer : public QObject {
    Q_OBJECT
public:
    // Takes over readFd, which must be non-blocking, and closes it when the transfer ends.
    CPipeTransfer(int readFd, qsizetype maxBytes, std::chrono::milliseconds deadline,
                  QObject* parent = nullptr);
    ~CPipeTransfer() override;
    CPipeTransfer(const CPipeTransfer&) = delete;
    CPipeTransfer& operator=(const CPipeTransfer&) = delete;

signals:
    void finished(const QByteArray& bytes);
    void failed(const CError& error);

private:
    void readAvailable();
    void fail(const CError& error);
    void close();

    int m_fd;
    qsizetype m_max_bytes;
    std::chrono::milliseconds m_deadline_length;
    QSocketNotifier m_notifier;
    QTimer m_deadline;
    QByteArray m_bytes;
};
