#pragma once

#include "base/StorageOptions.h"

#include <QString>

// Where and how uploads go, as the store holds them: the one typed account, read from the store once.
// A value that the store does not hold keeps the default here, the behaviour of a store from before
// it (StorageOptions says which).
struct StorageAccount {
    QString server = QStringLiteral("s3.amazonaws.com"); // host or host:port
    QString bucket = QStringLiteral("gpb");
    QString accessKey;
    StorageOptions options;
    QString publicUrlBase; // empty: derived from the server and the addressing style
    // Whether the store holds the options, as it does once they were chosen in the storage dialog. A
    // store from before them holds none, and gains none when it is saved.
    bool optionsStored = false;

    bool operator==(const StorageAccount&) const = default;
};

// An account still to be set up: no access key and none of the storage options stored.
bool IsNewStorageAccount(const StorageAccount& account);
