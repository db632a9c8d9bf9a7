#include "app/StorageAccess.h"

S3Options S3OptionsOf(const StorageAccount& account) {
    S3Options options;
    options.region = account.region;
    options.signature = account.signature;
    options.https = account.https;
    options.pathStyle = account.pathStyle;
    options.publicAcl = account.publicAcl;
    return options;
}

PublicAddress PublicAddressOf(const StorageAccount& account) {
    return {account.bucket, account.server, account.https, account.pathStyle, account.publicUrlBase};
}
