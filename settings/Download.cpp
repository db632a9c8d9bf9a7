#include "settings/Download.h"

#include "base/AppStrings.h"
#include "base/Folders.h"

#include <QFile>

#include <curl/curl.h>

#include <cerrno>
#include <memory>

#include <unistd.h>

namespace {

constexpr long PieceSize = 4096;
// A version file is a few hundred bytes; anything far larger is not one.
constexpr qsizetype MaxBody = 1 << 20;

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Body {
    QByteArray bytes;
};

size_t appendPiece(char* data, size_t size, size_t count, void* userdata) {
    auto* body = static_cast<Body*>(userdata);
    const size_t length = size * count;
    if (body->bytes.size() + static_cast<qsizetype>(length) > MaxBody)
        return 0; // ends the transfer; what arrived so far is kept
    body->bytes.append(data, static_cast<qsizetype>(length));
    return length;
}

CError connectionFailure(const QString& systemText, const char* what) {
    CError error;
    error.SetError();
    error.AddSystemText(systemText);
    error.AddText(QStringLiteral("It's not possible connect to the server. Please try again later."));
    error.AddText(QString::fromUtf8(what));
    return error;
}

} // namespace

CError DownloadFile(const QString& address, const QString& path, const DownloadLimits& limits) {
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, CurlCleanup> curl(initialized ? curl_easy_init() : nullptr);
    if (!curl)
        return connectionFailure(QStringLiteral("libcurl could not be started."),
                                 "Open internet session error.");

    const QByteArray url = address.toUtf8();
    const QByteArray agent = AppName.toUtf8();
    char errorText[CURL_ERROR_SIZE] = {};
    Body body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, PieceSize);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendPiece);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);

    const CURLcode result = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Without an answer the address could not be opened; a transfer that breaks off after the
    // answer began ends the download with what arrived, as a failed read does.
    if (result != CURLE_OK && status == 0) {
        const QString text =
            errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        return connectionFailure(text, "Open url error.");
    }

    // The old file goes first, and the new one is made afresh: a link planted at the name is removed,
    // never written through.
    CError error;
    QFile file;
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        error.SetError();
        error.AddSystemError(0);
    } else {
        error = CreatePrivateFile(path, file);
    }
    if (error.IsError()) {
        error.AddText(QStringLiteral("Create file error."));
        return error;
    }
    if (file.write(body.bytes) != body.bytes.size() || !file.flush()) {
        error.SetError();
        error.AddSystemText(file.errorString());
        error.AddText(QStringLiteral("Write file error."));
    }
    return error;
}
