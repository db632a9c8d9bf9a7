#include "tests/support/peers/HttpGet.h"

#include <curl/curl.h>

#include <memory>

namespace test_peers {

Fetched HttpGet(const QString& url, const QString& caFile) {
    Fetched fetched;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    const QByteArray caPath = caFile.toUtf8();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caPath.constData());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &fetched.body);
    curl_easy_setopt(
        curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* body) {
            static_cast<QByteArray*>(body)->append(data, static_cast<qsizetype>(size * count));
            return size * count;
        });
    if (curl_easy_perform(curl.get()) == CURLE_OK) {
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &fetched.status);
        const char* type = nullptr;
        curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
        fetched.contentType = type;
    }
    return fetched;
}

} // namespace test_peers
