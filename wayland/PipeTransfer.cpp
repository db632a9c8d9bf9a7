#include "wayland/PipeTransfer.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Large enough that a picture of a few megabytes takes a handful of reads, small enough that a
// transfer over the limit is noticed soon after the limit.
constexpr qsizetype ReadChunk = 256 * 1024;

CError tooLarge(qsizetype maxBytes) {
    return ErrorWithText(FormatText("The picture on the clipboard is too large: more than %d MB.",
                                    static_cast<int>(maxBytes / (1024 * 1024))));
}

CError tooSlow(std::chrono::milliseconds deadline) {
    return ErrorWithText(
        FormatText("The program that copied the picture did not hand it over within %d seconds.",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(deadline).count())));
}

} // namespace

CPipeTransfer::CPipeTransfer(int readFd, qsizetype maxBytes, std::chrono::milliseconds deadline,
                             QObject* parent)
    : QObject(parent), m_fd(readFd), m_max_bytes(maxBytes), m_deadline_length(deadline),
      m_notifier(readFd, QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &CPipeTransfer::readAvailable);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(tooSlow(m_deadline_length)); });
    m_deadline.start(deadline);
}

CPipeTransfer::~CPipeTransfer() {
    close();
}

void CPipeTransfer::readAvailable() {
    for (;;) {
        const qsizetype had = m_bytes.size();
        // One byte past the limit tells a transfer at the limit from one over it.
        const qsizetype room = std::min(ReadChunk, m_max_bytes + 1 - had);
        m_bytes.resize(had + room);
        const ssize_t got = ::read(m_fd, m_bytes.data() + had, static_cast<std::size_t>(room));
        m_bytes.resize(had + std::max<qsizetype>(got, 0));
        if (got > 0) {
            if (m_bytes.size() > m_max_bytes)
                return fail(tooLarge(m_max_bytes));
            continue;
        }
        if (got == 0) {
            close();
            emit finished(m_bytes);
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return; // the notifier calls again when there is more
        CError error;
        error.SetError();
        error.AddSystemError(0);
        error.AddText(QStringLiteral("The picture could not be read from the clipboard."));
        return fail(error);
    }
}

void CPipeTransfer::fail(const CError& error) {
    close();
    m_bytes = QByteArray();
    emit failed(error);
}

void CPipeTransfer::close() {
    m_deadline.stop();
    if (m_fd < 0)
        return;
    m_notifier.setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
}
