#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Lets another thread stop a running transfer. Copies share one flag: the window keeps one copy
// and hands another to the worker; Cancel() may be called from any thread at any time, also
// before the transfer starts or after it has ended. A running transfer notices it within about a
// second and ends with its failure; a wait in WaitFor() ends at once.
class CancellationToken {
public:
    void Cancel() const noexcept {
        {
            // Taken so that a waiter between its check and its sleep cannot miss the change.
            const std::lock_guard lock(m_state->mutex);
            m_state->cancelled.store(true);
        }
        m_state->changed.notify_all();
    }
    bool IsCancelled() const noexcept { return m_state->cancelled.load(); }

    // Waits for the time, or until Cancel(); whether the token is cancelled.
    bool WaitFor(std::chrono::milliseconds time) const {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, time, [this] { return m_state->cancelled.load(); });
    }

private:
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::condition_variable changed;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
