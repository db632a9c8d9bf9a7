#pragma once

#include "base/Error.h"
#include "settings/Settings.h"
#include "settings/StorageAccount.h"
#include "settings/StorageTest.h"

#include <QString>

// The values of the storage dialog, without the dialog: what it shows for a record, whether they
// can be taken, and how they go back into the record. Whether the record holds the options is not the
// form's to say: optionsStored stays false here, and taking the form stores them.
struct StorageForm {
    StorageAccount account;
    QString secretKey; // as typed; empty keeps the stored secret

    bool operator==(const StorageForm&) const = default;
};

// What the dialog shows for a record: its account, or for a new account the proposals (version 4,
// HTTPS, no ACL, the bucket as a host name). The region and the public address base are shown as
// stored, so that an empty one stays derived. Never the secret.
StorageForm StorageFormOf(const Settings& settings);

// Fails with the message for the user when the values cannot be taken, checked in the order the
// dialog shows the fields; storedSecret is the keyring's, which an empty secret field keeps, and
// secretProblem why the keyring gave none.
CError CheckStorageForm(const StorageForm& form, const QString& storedSecret,
                        const QString& secretProblem = {});

// Takes the account into the record, its options as explicit values so that they are stored once
// saved; the secret only when one was typed.
void ApplyStorageForm(const StorageForm& form, Settings& settings);

// The connection test's input: the values of the form, saved or not, with the record's secret when
// none was typed and the record's user id.
StorageTestInput StorageTestInputOf(const StorageForm& form, const Settings& settings);

// The public address base used while the form's one is empty: "scheme://bucket.server", or
// "scheme://server/bucket" with path-style addresses.
QString DerivedPublicUrlBase(const StorageForm& form);
