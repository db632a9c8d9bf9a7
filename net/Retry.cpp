#include "net/Retry.h"

#include <QRandomGenerator>

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The server could not take the request at the moment: an internal error, an overloaded gateway or
// service, a gateway that waited in vain, or too many requests.
constexpr int TransientStatuses[] = {500, 502, 503, 504, 429};

// The failures before any answer that a next attempt may not meet: nothing accepted the connection,
// or the connection broke before the status line came. Names that cannot be resolved, TLS failures
// and timeouts are left out: they come back the same way, or only after the full time.
constexpr CURLcode UnansweredTransients[] = {CURLE_COULDNT_CONNECT, CURLE_SEND_ERROR, CURLE_RECV_ERROR,
                                             CURLE_GOT_NOTHING};

bool IsTransientAnswer(const RetryPolicy& policy, const HttpResponse& response) {
    return IsTransientStatus(response.statusCode) ||
           (policy.isTransientAnswer && policy.isTransientAnswer(response));
}

bool IsTransientFailure(const RetryPolicy& policy, const TransportError& failure,
                        RetryPolicy::Clock::duration took) {
    const auto code = static_cast<CURLcode>(failure.code());
    return policy.retriesUnanswered && took < policy.quickFailure &&
           std::find(std::begin(UnansweredTransients), std::end(UnansweredTransients), code) !=
               std::end(UnansweredTransients);
}

} // namespace

bool WaitUnlessCancelled(std::chrono::milliseconds time, const CancellationToken& cancel) {
    return !cancel.WaitFor(time);
}

double UniformRandom() {
    return QRandomGenerator::global()->generateDouble();
}

bool IsTransientStatus(int status) {
    return std::find(std::begin(TransientStatuses), std::end(TransientStatuses), status) !=
           std::end(TransientStatuses);
}

std::chrono::milliseconds BackoffAfter(const RetryPolicy& policy, int attempt) {
    // Doubled in floating point: the cap, not the exponent, bounds the wait.
    const double ceiling = std::min(static_cast<double>(policy.backoffCap.count()),
                                    static_cast<double>(policy.backoffBase.count()) * std::exp2(attempt));
    return std::chrono::milliseconds(static_cast<std::int64_t>(policy.random() * ceiling));
}

HttpResponse SendWithRetries(const RetryPolicy& policy, const CancellationToken& cancel,
                             const std::function<HttpResponse()>& send) {
    for (int attempt = 1;; ++attempt) {
        const RetryPolicy::Clock::time_point start = policy.now();
        try {
            HttpResponse response = send();
            response.attempts = attempt;
            if (attempt >= policy.maxAttempts || !IsTransientAnswer(policy, response))
                return response;
        } catch (TransportError& failure) {
            failure.SetAttempts(attempt);
            if (attempt >= policy.maxAttempts || !IsTransientFailure(policy, failure, policy.now() - start))
                throw;
        }
        if (policy.onRetry)
            policy.onRetry(attempt + 1, policy.maxAttempts);
        // A cancel is the user's, not a failure of the attempts before it.
        if (!policy.wait(BackoffAfter(policy, attempt), cancel))
            throw TransportError::Cancelled();
    }
}

void AddAttempts(CError& error, int attempts) {
    if (attempts > 1)
        error.AddFormat("The request failed after %d attempts.", attempts);
}
