#pragma once

#include "publish/PublicUrl.h"
#include "s3/S3PutClient.h"
#include "settings/StorageAccount.h"

// How the client reaches the account's bucket and signs its requests.
S3Options S3OptionsOf(const StorageAccount& account);

// Where the account's uploads can be read.
PublicAddress PublicAddressOf(const StorageAccount& account);
