#pragma once

#include "base/Error.h"
#include "settings/Settings.h"

#include <QString>

// The two keys that sign every request to the storage.
enum class StorageKey { None, AccessKeyId, SecretKey };

// The key that an account lacks for a signed request, the access key id first; None when it has
// both. Without one the service answers with an error code that names neither, so the keys are asked
// for where they are used; a store that lacks them still loads as it is.
StorageKey MissingKeyOf(const QString& accessKey, const QString& secretKey);

// Before an upload, from the window or the command line: fails when the record's account lacks a
// key, with the message that says where to enter it; a secret key that the keyring could not give
// has the keyring's problem as its message instead.
CError CheckStorageKeys(const Settings& settings);

// The same rule for the storage dialog's fields, in the dialog's words: an empty secret field keeps
// the secret in the keyring, so only an empty field without one is missing. Where the keyring could
// not say whether it holds one (secretProblem), that is said instead.
CError CheckEnteredKeys(const QString& accessKey, const QString& typedSecret, const QString& storedSecret,
                        const QString& secretProblem = {});
