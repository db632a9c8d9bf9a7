/*
 * Computes one HMAC with libcrypto and returns the raw bytes, throwing AmazonException when the
 * call fails.
 */
#include "s3/Hmac.h"

#include "s3/AmazonException.h"

#include <openssl/evp.h>

QByteArray HmacSha(const char* digest, QByteArrayView key, QByteArrayView data) {
    QByteArray mac(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    size_t size = 0;
    // The one-shot call owns its context, so there is nothing to release here.
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, digest, nullptr, key.data(), static_cast<size_t>(key.size()),
                   reinterpret_cast<const unsigned char*>(data.data()), static_cast<size_t>(data.size()),
                   reinterpret_cast<unsigned char*>(mac.data()), static_cast<size_t>(mac.size()), &size))
        throw AmazonException(QStringLiteral("Error creating hash"));
    // The buffer had room for libcrypto's longest digest; this cuts it to the bytes written, such
    // as 20 for SHA1.
    mac.resize(static_cast<qsizetype>(size));
    return mac;
}
