/*
 * Runs the ObjectClient calls and turns a thrown AmazonException into a returned CError; a default
 * CError stands for success.
 */
#include "s3/S3PutClient.h"

#include "s3/AmazonException.h"

namespace {

// Other exception types are not caught and pass through to the caller.
template <typename Request> CError failureOf(const Request& request) {
    try {
        request();
    } catch (const AmazonException& failure) {
        return ErrorOf(failure);
    }
    return {};
}

} // namespace

CError S3PutClient::PutFile(const QString& filePath, const QString& folder,
                            const UploadProgressCallback& callback) {
    return failureOf([&] { m_client.PutFile(filePath, folder, callback); });
}

CError S3PutClient::DeleteFile(const QString& folder, const QString& fileName) {
    return failureOf([&] { m_client.DeleteFile(folder, fileName); });
}
