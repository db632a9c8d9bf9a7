#include "app/StorageCheck.h"

StorageTestOutcome RunStorageTest(const StorageTestInput&, const StorageTestControl&) {
    return {false, QStringLiteral("The connection test is not available yet."), std::nullopt};
}
