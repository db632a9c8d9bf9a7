/*
 * Builds HMAC-SHA1 from separate SHA-1 passes: Sign turns the key into bytes, shortens it if it is
 * over one block, hashes the inner pad with the text, then the outer pad with that digest. Each
 * pass goes through Hash, which replaces the digest objects held by the signer, so one signer
 * cannot serve two threads at once.
 */
#include "s3/HmacSigner.h"

#include "s3/AmazonException.h"

#include <openssl/evp.h>

namespace {

constexpr qsizetype kBlockSize = 64;
constexpr char kInnerPad = 0x36;
constexpr char kOuterPad = 0x5C;

// Takes one byte per UTF-16 unit, not UTF-8: U+00E9 becomes the single byte E9, and U+0142 becomes
// 42.
QByteArray KeyBytes(const QString& key) {
    QByteArray bytes(key.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < key.size(); ++i)
        bytes[i] = static_cast<char>(key.at(i).unicode() & 0xFF);
    return bytes;
}

// The key may hold at most kBlockSize bytes, or the loop would write past the pad; Sign ensures
// it. Bytes beyond a shorter key keep the fill, as if the key were padded with zeros.
QByteArray Pad(char fill, const QByteArray& key) {
    QByteArray pad(kBlockSize, fill);
    for (qsizetype i = 0; i < key.size(); ++i)
        pad[i] = static_cast<char>(pad[i] ^ key[i]);
    return pad;
}

} // namespace

void HmacSigner::DigestDeleter::operator()(evp_md_st* digest) const {
    EVP_MD_free(digest);
}

void HmacSigner::ContextDeleter::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

HmacSigner::HmacSigner() = default;
HmacSigner::~HmacSigner() = default;

QByteArray HmacSigner::Hash(QByteArrayView bytes) {
    // Drops the old context before the digest it was set up with.
    m_hash.reset();
    m_provider.reset();

    m_provider.reset(EVP_MD_fetch(nullptr, "SHA1", nullptr));
    if (!m_provider)
        throw AmazonException(QStringLiteral("Error initializing crypt provider"));

    m_hash.reset(EVP_MD_CTX_new());
    if (!m_hash || EVP_DigestInit_ex(m_hash.get(), m_provider.get(), nullptr) != 1)
        throw AmazonException(QStringLiteral("Error creating hash"));

    if (EVP_DigestUpdate(m_hash.get(), bytes.data(), static_cast<size_t>(bytes.size())) != 1)
        throw AmazonException(QStringLiteral("Error hasing data"));

    const int size = EVP_MD_get_size(m_provider.get());
    if (size <= 0)
        throw AmazonException(QStringLiteral("Error getting vash value"));
    QByteArray digest(size, Qt::Uninitialized);
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(m_hash.get(), reinterpret_cast<unsigned char*>(digest.data()), &written) != 1 ||
        written != static_cast<unsigned int>(size))
        throw AmazonException(QStringLiteral("Error getting vash value"));
    return digest;
}

QString HmacSigner::Sign(const QString& text, const QString& key) {
    QByteArray keyBytes = KeyBytes(key);
    // The pads cover one block; a longer key is replaced by its digest, as RFC 2104 does.
    if (keyBytes.size() > kBlockSize)
        keyBytes = Hash(keyBytes);

    const QByteArray innerDigest = Hash(Pad(kInnerPad, keyBytes) + text.toUtf8());
    const QByteArray outerDigest = Hash(Pad(kOuterPad, keyBytes) + innerDigest);
    return EncodeBase64(outerDigest);
}

QString EncodeBase64(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toBase64());
}
