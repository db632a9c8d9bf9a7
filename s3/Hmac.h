#pragma once

#include <QByteArray>
#include <QByteArrayView>

// HMAC of the data under the key, in raw bytes, with libcrypto's digest of that name ("SHA1",
// "SHA256"). Throws AmazonException when libcrypto cannot compute it.
QByteArray HmacSha(const char* digest, QByteArrayView key, QByteArrayView data);
