#pragma once

#include "net/HttpRequest.h"
#include "settings/StorageTest.h"

// A test should tell about a silent server well before a user gives up on it.
TransferLimits StorageTestLimits();

// The storage dialog's connection test: uploads a tiny object with the dialog's values, reads it
// back through its public address without credentials, deletes it, and says what went wrong.
// Runs on the calling thread, which must not be the user-interface thread.
StorageTestOutcome RunStorageTest(const StorageTestInput& input, const StorageTestControl& control);
StorageTestOutcome RunStorageTestWithin(const StorageTestInput& input, const StorageTestControl& control,
                                        const TransferLimits& limits);
