#pragma once

#include "base/CancellationToken.h"
#include "base/Error.h"
#include "net/HttpResponse.h"
#include "net/TransportError.h"

#include <chrono>
#include <functional>

// Told before an attempt after the first, as its wait begins: its number and the most there are.
using RetryCallback = std::function<void(int attempt, int maxAttempts)>;

// Waits for the time unless the token is cancelled first; whether the whole time passed.
bool WaitUnlessCancelled(std::chrono::milliseconds time, const CancellationToken& cancel);
// A random number in [0, 1).
double UniformRandom();

// When a request is sent again, as S3 asks of its clients: at most three attempts, with a wait
// between them that doubles up to a cap and of which a random part is taken ("full jitter"), so that
// many clients that failed at once do not come back at once. Only transient answers and quick
// failures without an answer are tried again (Retry.cpp holds the table).
struct RetryPolicy {
    using Clock = std::chrono::steady_clock;

    int maxAttempts = 3;
    // The wait after attempt n is a random time up to backoffBase × 2^n, and never above backoffCap.
    std::chrono::milliseconds backoffBase{100};
    std::chrono::milliseconds backoffCap{20'000};
    // A failure without an answer is tried again only when it came this soon: a reset or a refused
    // connection does, a stall or a timeout never, so a silent server is still reported within the
    // transfer's limits rather than three times those.
    std::chrono::milliseconds quickFailure{3'000};
    bool retriesUnanswered = true;
    // The service's own marks of a transient answer, beyond the statuses that HTTP has for it.
    std::function<bool(const HttpResponse&)> isTransientAnswer;
    RetryCallback onRetry;

    // Where the policy takes its time and chance from; tests put their own in place.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::function<bool(std::chrono::milliseconds, const CancellationToken&)> wait = WaitUnlessCancelled;
    std::function<double()> random = UniformRandom;
};

// Statuses with which a server says that it cannot serve the request now, but may soon.
bool IsTransientStatus(int status);

// The wait after the attempt with that number failed.
std::chrono::milliseconds BackoffAfter(const RetryPolicy& policy, int attempt);

// Sends the request with `send` until it brings an answer that is not transient, fails in a way that
// another attempt would not mend, or the attempts are used up. The last attempt's answer or failure
// is the caller's, with the number of attempts on it. A cancel ends a wait at once, as a failure.
HttpResponse SendWithRetries(const RetryPolicy& policy, const CancellationToken& cancel,
                             const std::function<HttpResponse()>& send);

// Says above the failure's text that it is that of the last of several attempts; nothing after one.
void AddAttempts(CError& error, int attempts);
