#pragma once

#include <atomic>
#include <memory>

// Lets another thread stop a running transfer. Copies share one flag: the window keeps one copy
// and hands another to the worker; Cancel() may be called from any thread at any time, also
// before the transfer starts or after it has ended. A running transfer notices it within about a
// second and ends with its failure.
class CancellationToken {
public:
    void Cancel() const noexcept { m_cancelled->store(true); }
    bool IsCancelled() const noexcept { return m_cancelled->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};
