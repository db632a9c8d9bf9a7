#pragma once

#include "base/CancellationToken.h"
#include "base/Error.h"
#include "session/FileUpload.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

// How one upload ended.
struct UploadOutcome {
    // Set when the upload failed, with the whole message for the user.
    CError error;
    // The failure is that of an upload that Stop() cancelled.
    bool cancelled = false;
    // Where the uploaded file can be read; set when the upload succeeded.
    QString url;
    // The job's generation, so that a late result is not applied to a newer picture.
    unsigned generation = 0;
};

// Uploads a converted file on a thread of its own, one upload at a time. The reports are emitted on
// that thread, so receivers on the user-interface thread take them queued, in this order:
// progressStarted, progressChanged each time the percent changes, progressEnded, finished. An
// attempt after a transient failure starts with progressRetrying, from 0 %.
class UploadWorker : public QObject {
    Q_OBJECT
public:
    // The full progress bar stays on screen this long after the transfer, so that it is seen.
    static constexpr unsigned long ProgressLingerMs = 200;

    explicit UploadWorker(QObject* parent = nullptr);
    // Cancels a running upload and waits for it, without serving any events.
    ~UploadWorker() override;
    UploadWorker(const UploadWorker&) = delete;
    UploadWorker& operator=(const UploadWorker&) = delete;

    // Starts the job; waits first for an earlier upload's thread, which must have reported finished.
    void Start(const UploadJob& job);
    // Cancels a running upload and waits for it while serving this thread's events, so that the
    // reports on their way, finished among them, arrive before it returns.
    void Stop();
    // How long the full progress stays on view after the next transfers; where nobody watches it,
    // 0 saves the wait.
    void SetProgressLinger(unsigned long milliseconds) { m_linger_ms = milliseconds; }

signals:
    // Before the transfer: the progress display appears at 0 %.
    void progressStarted();
    void progressChanged(int percent);
    // A transient failure: the file goes again from its first byte, as attempt `attempt` of at most
    // `attempts`. The percent starts again at 0.
    void progressRetrying(int attempt, int attempts);
    // After the transfer and a short pause that leaves its last percent on view: the display goes
    // back to 0 % and away.
    void progressEnded();
    void finished(const UploadOutcome& outcome);

private:
    void UploadThreadProc(const UploadJob& job, unsigned long lingerMs);
    CError UploadWithProgress(const UploadJob& job, unsigned long lingerMs);

    std::unique_ptr<QThread> m_thread;
    CancellationToken m_cancel;
    unsigned long m_linger_ms = ProgressLingerMs;
};
