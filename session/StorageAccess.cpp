/*
 * Maps the account by position: the target takes server before bucket, the address bucket before
 * server; a swap would still compile.
 */
#include "session/StorageAccess.h"

S3Target StorageTargetOf(const StorageAccount& account, const QString& secretKey) {
    return {account.server, account.bucket, {account.accessKey, secretKey}, account.options};
}

PublicAddress PublicAddressOf(const StorageAccount& account) {
    return {account.bucket, account.server, account.options.https, account.options.pathStyle,
            account.publicUrlBase};
}
