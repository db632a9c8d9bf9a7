#include "settings/StorageAccount.h"

bool IsNewStorageAccount(const StorageAccount& account) {
    return account.accessKey.isEmpty() && !account.optionsStored;
}
