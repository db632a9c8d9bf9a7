#include "app/UploadWorker.h"

#include "publish/PublicUrl.h"
#include "s3/S3PutClient.h"
#include "settings/StorageNames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdint>

namespace {

int percentSent(std::uint32_t total, std::uint32_t remaining) {
    if (total == 0)
        return 0;
    return static_cast<int>((static_cast<std::uint64_t>(total - remaining) * 100) / total);
}

PublicAddress publicAddressOf(const UploadJob& job) {
    if (!job.address.server.isEmpty() || !job.address.base.isEmpty())
        return job.address;
    PublicAddress address;
    address.bucket = job.target.bucket;
    address.server = job.target.endpoint;
    return address;
}

} // namespace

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
    m_thread.reset(QThread::create([this, job] { UploadThreadProc(job); }));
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

void UploadWorker::UploadThreadProc(const UploadJob& job) {
    UploadOutcome outcome;
    outcome.generation = job.generation;
    outcome.error = UploadConvertedFile(job);
    if (outcome.error.IsError()) {
        outcome.error.AddFormat("Upload file error.\r\n[%s]", job.path);
        outcome.cancelled = m_cancel.IsCancelled();
    } else {
        outcome.url = PublicUrl(publicAddressOf(job), job.userId, job.path);
    }
    emit finished(outcome);
}

CError UploadWorker::UploadConvertedFile(const UploadJob& job) {
    CError error;
    emit progressStarted();
    // The display starts at 0 %; only a change is sent, which keeps the receiver's queue short.
    int shown = 0;
    const auto progress = [this, &shown](std::uint32_t total, std::uint32_t remaining) {
        const int percent = percentSent(total, remaining);
        if (percent != shown) {
            shown = percent;
            emit progressChanged(percent);
        }
    };
    // The names become a host and header lines: whatever changed the store since it was loaded, a
    // bad one never reaches a request.
    error = CheckStorageNames(job.target.endpoint, job.target.bucket);
    if (!error.IsError()) {
        S3PutClient client(job.target);
        client.SetCancellationToken(m_cancel);
        error = client.PutFile(job.path, job.userId, progress);
    }
    QThread::msleep(ProgressLingerMs);
    emit progressEnded();
    return error;
}
