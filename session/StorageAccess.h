#pragma once

#include "publish/PublicUrl.h"
#include "s3/S3Target.h"
#include "settings/StorageAccount.h"

// The account as requests take it: the one place where the settings' account becomes s3's target.
S3Target StorageTargetOf(const StorageAccount& account, const QString& secretKey);

// Where the account's uploads can be read.
PublicAddress PublicAddressOf(const StorageAccount& account);
