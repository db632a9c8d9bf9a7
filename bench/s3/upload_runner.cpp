// One upload per process, for bench_s3_upload.
//   s3_upload_runner client  SERVER BUCKET FOLDER FILE   S3PutClient, both requests
//   s3_upload_runner per-call SERVER BUCKET FOLDER FILE  a bare libcurl PUT of the same file that
//                                                        hands curl 1024 bytes per read call
// Prints the upload's own time ("seconds=S", process start-up left out, as in curl's time_total)
// and the process's peak memory ("maxrss_kib=N"); exits 1 with the failure otherwise.
#include "s3/S3PutClient.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QString>

#include <curl/curl.h>
#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QString kKey = QStringLiteral("S3RVER");

void IgnoreProgress(std::uint64_t, std::uint64_t) {}

int UploadWithClient(const QString& server, const QString& bucket, const QString& folder,
                     const QString& file) {
    const CError error =
        S3PutClient({server, bucket, {kKey, kKey}, {}}).PutFile(file, folder, IgnoreProgress);
    if (!error.IsError())
        return 0;
    std::fprintf(stderr, "%s\n", qPrintable(error.GetText()));
    return 1;
}

// The reading pattern of a chunk-per-write transport: one 1024-byte chunk per hand-over.
size_t ReadOneChunk(char* buffer, size_t size, size_t count, void* file) {
    std::array<char, 1024> chunk{};
    const qint64 read =
        static_cast<QFile*>(file)->read(chunk.data(), std::min<qint64>(chunk.size(), size * count));
    if (read < 0)
        return CURL_READFUNC_ABORT;
    std::memcpy(buffer, chunk.data(), static_cast<size_t>(read));
    return static_cast<size_t>(read);
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

int UploadPerCall(const QString& server, const QString& bucket, const QString& folder, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QByteArray url = QStringLiteral("http://%1/%2/%3").arg(server, folder, name).toUtf8();
    const QByteArray host = "Host: " + QStringLiteral("%1.%2").arg(bucket, server).toUtf8();
    // A current date: s3rver refuses requests too far off its clock.
    const QByteArray date =
        "Date: " +
        QLocale::c().toString(QDateTime::currentDateTimeUtc(), "ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
    for (const char* line :
         {"Host:", date.constData(), host.constData(), "x-amz-acl: public-read", "Content-Type: image/png",
          "Authorization: AWS S3RVER:AAAAAAAAAAAAAAAAAAAAAAAAAAA=", "Expect:", "Accept:"})
        headers.reset(curl_slist_append(headers.release(), line));
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, &ReadOneChunk);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &file);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    long status = 0;
    if (curl_easy_perform(curl.get()) != CURLE_OK ||
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
        std::fprintf(stderr, "per-call upload failed (status %ld)\n", status);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s client|per-call SERVER BUCKET FOLDER FILE\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString server = QString::fromLocal8Bit(argv[2]);
    const QString bucket = QString::fromLocal8Bit(argv[3]);
    const QString folder = QString::fromLocal8Bit(argv[4]);
    const QString file = QString::fromLocal8Bit(argv[5]);
    QElapsedTimer timer;
    timer.start();
    const int result = mode == QLatin1String("client") ? UploadWithClient(server, bucket, folder, file)
                                                       : UploadPerCall(server, bucket, folder, file);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.6f maxrss_kib=%ld\n", seconds, usage.ru_maxrss);
    return result;
}
