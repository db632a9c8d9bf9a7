#include "session/UploadWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

UploadWorker::UploadWorker(QObject* parent) : QObject(parent) {}

UploadWorker::~UploadWorker() {
    m_cancel.Cancel();
    // The thread never waits for this one, so a plain wait cannot hang.
    if (m_thread)
        m_thread->wait();
}

void UploadWorker::Start(const UploadJob& job) {
    if (m_thread)
        m_thread->wait();
    m_cancel = CancellationToken();
    m_thread.reset(QThread::create([this, job, linger = m_linger_ms] { UploadThreadProc(job, linger); }));
    m_thread->start(QThread::HighPriority);
}

void UploadWorker::Stop() {
    if (!m_thread)
        return;
    m_cancel.Cancel();
    // Serving the events keeps the window painted and lets the reports already sent arrive.
    while (!m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_thread.reset();
}

void UploadWorker::UploadThreadProc(const UploadJob& job, unsigned long lingerMs) {
    UploadOutcome outcome;
    outcome.generation = job.generation;
    outcome.error = UploadWithProgress(job, lingerMs);
    if (outcome.error.IsError())
        outcome.cancelled = m_cancel.IsCancelled();
    else
        outcome.url = UploadedUrl(job);
    emit finished(outcome);
}

CError UploadWorker::UploadWithProgress(const UploadJob& job, unsigned long lingerMs) {
    emit progressStarted();
    // The display starts at 0 %; only a change is sent, which keeps the receiver's queue short.
    int shown = 0;
    const auto progress = [this, &shown](std::uint64_t total, std::uint64_t remaining) {
        const int percent = PercentSent(total, remaining);
        if (percent != shown) {
            shown = percent;
            emit progressChanged(percent);
        }
    };
    const auto retrying = [this, &shown](int attempt, int attempts) {
        shown = 0;
        emit progressRetrying(attempt, attempts);
    };
    const CError error = UploadConvertedFile(job, m_cancel, progress, retrying);
    if (lingerMs > 0)
        QThread::msleep(lingerMs);
    emit progressEnded();
    return error;
}
