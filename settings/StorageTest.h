#pragma once

#include "base/CancellationToken.h"
#include "settings/StorageAccount.h"

#include <QString>

#include <functional>
#include <optional>

// What the storage dialog's "Test" button checks: the values in the dialog, saved or not.
struct StorageTestInput {
    StorageAccount account;
    QString secretKey;
    QString userId;
};

struct StorageTestOutcome {
    bool passed = false;
    // What happened and what to change, in plain words, one paragraph per finding.
    QString report;
    // The region that the service named as the right one, when it refused the request for its region.
    std::optional<QString> expectedRegion;
};

// Between the dialog and the test that runs on a worker thread. Copies share one state.
class StorageTestControl {
public:
    void Cancel() const noexcept { m_cancel.Cancel(); }
    bool IsCancelled() const noexcept { return m_cancel.IsCancelled(); }
    // The token itself, for a transfer that watches it while it runs.
    const CancellationToken& Token() const { return m_cancel; }

    // Called by the test, from its thread, as each step begins: 0..100 and a short text.
    std::function<void(int percent, const QString& step)> onStep;

private:
    CancellationToken m_cancel;
};

// Runs the whole test; called on a worker thread, never on the user-interface thread.
using StorageTester = std::function<StorageTestOutcome(const StorageTestInput&, const StorageTestControl&)>;
