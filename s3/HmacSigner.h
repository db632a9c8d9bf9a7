#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct evp_md_st;
struct evp_md_ctx_st;

// HMAC-SHA1 over SHA-1 digests from libcrypto. One signer serves one signature; it keeps the
// digest implementation and the digest state of its last Hash until the next call or its end.
class HmacSigner {
public:
    HmacSigner();
    ~HmacSigner();
    HmacSigner(const HmacSigner&) = delete;
    HmacSigner& operator=(const HmacSigner&) = delete;

    // Base64 of HMAC-SHA1 of the text (as UTF-8) under the key (the low byte of each UTF-16 unit).
    QString Sign(const QString& text, const QString& key);

    // SHA-1 digest of the bytes, 20 bytes long.
    QByteArray Hash(QByteArrayView bytes);

private:
    struct DigestDeleter {
        void operator()(evp_md_st* digest) const;
    };
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };

    std::unique_ptr<evp_md_st, DigestDeleter> m_provider;
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_hash;
};

// Standard Base64 with padding and without line breaks.
QString EncodeBase64(QByteArrayView bytes);
