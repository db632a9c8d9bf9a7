#pragma once

#include <atomic>
#include <memory>

// Lets another thread stop a running upload. Copies share one flag: the window keeps one copy
// and hands another to the client; Cancel() may be called from any thread at any time, also
// before the upload starts or after it has ended. The transfer notices it within about a second
// and ends with AmazonException.
class CancellationToken {
public:
    CancellationToken() : m_cancelled(std::make_shared<std::atomic<bool>>(false)) {}
    // A token that shares a flag kept elsewhere, such as a dialog's.
    explicit CancellationToken(std::shared_ptr<std::atomic<bool>> flag) : m_cancelled(std::move(flag)) {}

    void Cancel() const noexcept { m_cancelled->store(true); }
    bool IsCancelled() const noexcept { return m_cancelled->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};
