#include "app/StorageCheck.h"

#include "s3/ConnectionCheck.h"
#include "session/StorageAccess.h"

TransferLimits StorageTestLimits() {
    TransferLimits limits;
    limits.connectTimeout = std::chrono::seconds(15);
    limits.stallTimeout = std::chrono::seconds(20);
    return limits;
}

StorageTestOutcome RunStorageTestWithin(const StorageTestInput& input, const StorageTestControl& control,
                                        const TransferLimits& limits) {
    ConnectionCheckInput check;
    check.target = StorageTargetOf(input.account, input.secretKey);
    check.folder = input.userId;
    const PublicAddress address = PublicAddressOf(input.account);
    check.publicUrlOf = [address, userId = input.userId](const QString& path) {
        return PublicUrl(address, userId, path);
    };
    PublicAddress bucketAddress = address;
    bucketAddress.base.clear();
    check.bucketUrlOf = [bucketAddress, userId = input.userId](const QString& path) {
        return PublicUrl(bucketAddress, userId, path);
    };
    check.limits = limits;

    const Diagnosis diagnosis = CheckConnection(check, control.Token(), control.onStep);
    return {diagnosis.finding == Finding::Works, diagnosis.advice, diagnosis.expectedRegion};
}

StorageTestOutcome RunStorageTest(const StorageTestInput& input, const StorageTestControl& control) {
    return RunStorageTestWithin(input, control, StorageTestLimits());
}
