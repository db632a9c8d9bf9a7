// A request the service refused: the response's header block and its body (usually an S3 error
// document), as the upload reports it and the connection test diagnoses it.
#include "net/HttpHeaderList.h"
#include "s3/AmazonException.h"
#include "s3/ConnectionCheck.h"

#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input reads like a response: headers, a blank line, the body. Without a blank line it is
    // all body.
    const QByteArray raw =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype blank = raw.indexOf("\r\n\r\n");
    const QByteArray headerBlock = blank < 0 ? QByteArray() : raw.left(blank + 2);
    const QByteArray body = blank < 0 ? raw : raw.mid(blank + 4);

    const HttpHeaderList headers = HttpHeaderList::ParseRawHeaders(QString::fromUtf8(headerBlock));
    // What the list writes out, it reads back the same.
    FUZZ_CHECK(HttpHeaderList::ParseRawHeaders(headers.FormatHeaders()) == headers);

    const AmazonException refused = AmazonException::Refused(403, headers, QString::fromUtf8(body));
    // Only an empty answer has nothing to show.
    FUZZ_CHECK(refused.GetDisplayText().isEmpty() == refused.GetMessage().isEmpty());

    for (const int signature : {2, 4}) {
        const CheckContext context{{QStringLiteral("s3.example.org:8443"),
                                    QStringLiteral("bucket"),
                                    {QStringLiteral("AKIDEXAMPLE"), {}},
                                    {.signature = signature}},
                                   QStringLiteral("https://cdn.example/u/x.png")};
        for (const CheckStep step : {CheckStep::Upload, CheckStep::PublicRead, CheckStep::Delete}) {
            const Diagnosis diagnosis = Diagnose(step, refused, context);
            FUZZ_CHECK(!diagnosis.advice.isEmpty());
            FUZZ_CHECK(diagnosis.finding != Finding::Works);
        }
    }
    return 0;
}
