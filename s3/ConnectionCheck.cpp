/*
 * Tests storage settings by using them: it stores a small object, reads it back without
 * credentials and deletes it, then reports one Diagnosis. CheckConnection runs the steps and
 * records which one is under way. A failed request arrives as an AmazonException, and Diagnose
 * turns it into advice according to that step and to whether the transport or the service failed.
 * An answer to the public read, good or bad, goes through DiagnosePublicRead instead. CheckContext
 * carries the target and both addresses of the object, so the advice can quote them.
 */
#include "s3/ConnectionCheck.h"

#include "s3/ObjectClient.h"
#include "s3/RequestSigning.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

namespace {

// The reads compare their body with these bytes exactly, so the same constant must serve for
// writing and for comparing.
const QByteArray TestContent =
    QByteArrayLiteral("This object tests the storage settings and is deleted at once.\n");

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// The host a request of the step went to, for the advice.
QString hostOf(CheckStep step, const CheckContext& context) {
    // The public address may lie on another host than the endpoint. authority() keeps a port that
    // is part of the address, which host() would drop.
    if (step == CheckStep::PublicRead)
        return QUrl(context.publicUrl).authority();
    return AddressOf(context.target, {}).connectTo;
}

// Puts the display text on one line, for use inside a sentence: "Access Denied", a line break and
// "[AccessDenied]" become "Access Denied [AccessDenied]".
QString serviceText(const AmazonException& failure) {
    return failure.GetDisplayText().replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

// A region the service named: in the error document, or in the header that S3 adds to answers
// about a bucket.
std::optional<QString> namedRegion(const AmazonException& failure) {
    // The error document takes precedence: the loop over the headers does not start once it has
    // given a region, and it stops at the first matching header with a value.
    QString region = failure.GetElement(QStringLiteral("Region"));
    for (qsizetype i = 0; region.isEmpty() && i < failure.GetHeaders().Count(); ++i) {
        const HttpHeader& header = failure.GetHeaders().At(i);
        // HTTP header names are case-insensitive, so the comparison must be too.
        if (header.name.compare(QStringLiteral("x-amz-bucket-region"), Qt::CaseInsensitive) == 0)
            region = header.value;
    }
    if (region.isEmpty())
        return std::nullopt;
    return region;
}

// Looks for the demand in the Message text: the algorithm's name must match exactly, the phrase in
// either case. An answer without a Message gives false.
bool demandsVersion4(const AmazonException& failure) {
    const QString message = failure.GetElement(QStringLiteral("Message"));
    return message.contains(QStringLiteral("AWS4-HMAC-SHA256")) ||
           message.contains(QStringLiteral("Signature Version 4"), Qt::CaseInsensitive);
}

// The transport's text as the end of a sentence; it may already end with advice of its own.
QString sentenceOf(const QString& text) {
    return text.endsWith(u'.') ? text : text + u'.';
}

// The endpoint's port speaks the other scheme than the one set; the dialog's "Use HTTPS" box
// decides which one the requests speak.
std::optional<Diagnosis> schemeMismatch(CheckStep step, const AmazonException& failure,
                                        const CheckContext& context, const QString& text) {
    // The public address may have a scheme of its own; the endpoint was already reached.
    if (step == CheckStep::PublicRead)
        return std::nullopt;
    const QString host = hostOf(step, context);
    const bool https = context.target.options.https;
    // Both the setting and the fault must fit. NotTls while HTTPS is off is no mismatch of this
    // kind and is left to the caller's switch.
    if (https && failure.GetTransportFault() == TransportFault::NotTls)
        return Diagnosis{
            Finding::SchemeMismatch,
            QStringLiteral("The secure connection to %1 failed: %2\r\nThe port speaks plain HTTP, "
                           "not HTTPS: turn off \"Use HTTPS\", or enter the port where the "
                           "server speaks HTTPS.")
                .arg(host, sentenceOf(text)),
            std::nullopt};
    if (!https && failure.GetTransportFault() == TransportFault::NotHttp)
        return Diagnosis{Finding::SchemeMismatch,
                         QStringLiteral("%1 gave no HTTP answer: %2\r\nThe port speaks HTTPS, not plain "
                                        "HTTP: turn on \"Use HTTPS\".")
                             .arg(host, sentenceOf(text)),
                         std::nullopt};
    return std::nullopt;
}

// Explains a request that got no usable answer. The scheme mismatch is tried first because its
// advice names the exact setting to change; the switch below would give NotTls just the general
// TLS advice.
Diagnosis transportDiagnosis(CheckStep step, const AmazonException& failure, const CheckContext& context) {
    const QString host = hostOf(step, context);
    // The transport's own text says more than the fixed message, which stands in when there is
    // none.
    const QString text = failure.GetSystemText().isEmpty() ? failure.GetMessage() : failure.GetSystemText();
    if (auto mismatch = schemeMismatch(step, failure, context, text))
        return *mismatch;
    switch (failure.GetTransportFault()) {
    // The transport's text already says what to change.
    case TransportFault::UnknownIssuer:
    case TransportFault::NameMismatch:
    case TransportFault::CertificateExpired:
        return {Finding::TlsFailure,
                QStringLiteral("The secure connection to %1 failed: %2").arg(host, sentenceOf(text)),
                std::nullopt};
    case TransportFault::Tls:
    // NotTls gets this far for the public read, or when HTTPS is off; schemeMismatch has taken the
    // other cases.
    case TransportFault::NotTls:
        return {Finding::TlsFailure,
                QStringLiteral(
                    "The secure connection to %1 failed: %2\r\nCheck that the server speaks HTTPS on this "
                    "port and that its certificate is valid for that host name and signed by an "
                    "authority this computer trusts.")
                    .arg(host, sentenceOf(text)),
                std::nullopt};
    case TransportFault::Unreachable: {
        QString advice = QStringLiteral("%1 cannot be reached: %2\r\nCheck the endpoint, its port and the "
                                        "network.")
                             .arg(host, sentenceOf(text));
        // Without path style the bucket is part of the host name, and a server that has no such
        // names looks unreachable. The hint would be pointless with path style already on, and the
        // public address need not follow that setting.
        if (step != CheckStep::PublicRead && !context.target.options.pathStyle)
            advice +=
                QStringLiteral(" If the server does not serve buckets as host names, turn on path-style "
                               "addresses.");
        return {Finding::Unreachable, advice, std::nullopt};
    }
    case TransportFault::Timeout:
        return {
            Finding::Timeout,
            QStringLiteral("%1 did not answer in time: %2\r\nCheck the endpoint and its port; a firewall may "
                           "be dropping the connection.")
                .arg(host, sentenceOf(text)),
            std::nullopt};
    // Also takes NotHttp on the public read, for which schemeMismatch gives no answer.
    default:
        return {Finding::Other, QStringLiteral("The request to %1 failed: %2").arg(host, sentenceOf(text)),
                std::nullopt};
    }
}

// Explains a refusal by the service. The first match wins, so the order counts: the codes for key
// and signature come before the region, and the general answers for a step come after the specific
// codes.
Diagnosis serviceDiagnosis(CheckStep step, const AmazonException& failure, const CheckContext& context) {
    const QString code = failure.GetElement(QStringLiteral("Code"));
    if (code == u"InvalidAccessKeyId")
        return {Finding::UnknownKey,
                QStringLiteral(
                    "The service does not know the access key id %1.\r\nCheck the access key id: a key "
                    "of another account or service does not work here.")
                    .arg(quoted(context.target.credentials.accessKey)),
                std::nullopt};
    if (code == u"SignatureDoesNotMatch") {
        QString advice =
            QStringLiteral("The service refused the signature: the secret key does not belong to "
                           "the access key id.\r\nEnter the secret key again.");
        // A version 4 signature covers the region, so a wrong region can spoil it even with the
        // right secret key. Version 2 has no region in it.
        if (context.target.options.signature == 4)
            advice += QStringLiteral(" If it is right, check the region.");
        return {Finding::SignatureMismatch, advice, std::nullopt};
    }
    // The comparison uses the region the request was signed for. If that was "eu-west-1" and the
    // service names "eu-west-1" as well, the region is not the cause and the tests below go on.
    const QString signedFor = SigningRegion(context.target.options, context.target.endpoint);
    // The last field holds the bare region, so a caller can use it without taking the text apart.
    // The other diagnoses here leave it empty.
    if (const auto region = namedRegion(failure); region && *region != signedFor)
        return {Finding::WrongRegion,
                QStringLiteral("The bucket is in the region %1, not %2.\r\nSet the region to %1.")
                    .arg(quoted(*region), quoted(signedFor)),
                region};
    if (context.target.options.signature == 2 && demandsVersion4(failure))
        return {
            Finding::V2Refused,
            QStringLiteral("The service accepts only signature version 4.\r\nChoose signature version 4."),
            std::nullopt};
    if (code == u"AccessControlListNotSupported")
        return {
            Finding::AclNotAllowed,
            QStringLiteral("The bucket does not allow ACLs.\r\nTurn off \"Make uploads public with an ACL\", "
                           "and make the objects public with a bucket policy instead."),
            std::nullopt};
    if (code == u"NoSuchBucket")
        return {Finding::BucketMissing,
                QStringLiteral("The bucket %1 does not exist on %2.\r\nCheck the bucket name, or create the "
                               "bucket.")
                    .arg(quoted(context.target.bucket), context.target.endpoint),
                std::nullopt};
    // Tied to the upload, because the same code on the delete means a missing right to delete and
    // is handled further down.
    if (code == u"AccessDenied" && step == CheckStep::Upload) {
        QString advice =
            QStringLiteral("The key may not store objects in the bucket %1.\r\nGive the key's user "
                           "the right to put objects")
                .arg(quoted(context.target.bucket));
        // The sentence above is left open; this ends it either with the ACL right or with a plain
        // full stop. Storing with an ACL needs a right of its own in S3.
        advice +=
            context.target.options.publicAcl ? QStringLiteral(" and to set their ACL.") : QStringLiteral(".");
        return {Finding::WriteDenied, advice, std::nullopt};
    }
    // The delete comes after a successful upload, so a refusal here leaves the object on the
    // server. The text therefore gives its address for removal by hand.
    if (step == CheckStep::Delete)
        return {Finding::DeleteFailed,
                QStringLiteral("The test object was stored, but not deleted: %1\r\nGive the key the "
                               "right to delete objects, and delete %2 by hand.")
                    .arg(serviceText(failure), context.publicUrl),
                std::nullopt};
    return {Finding::Other, QStringLiteral("The service refused the request: %1").arg(serviceText(failure)),
            std::nullopt};
}

// Writes the local file that is then uploaded, and returns its path. A failure is thrown as
// AmazonException, so it takes the same way out as a failed request.
QString writeTestObject(const QTemporaryDir& folder) {
    // Id128 gives 32 hex digits without braces or hyphens. A fresh name for each test keeps it
    // from overwriting an object of an earlier one.
    const QString path =
        folder.filePath(QStringLiteral("test-%1.txt").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QFile file(path);
    // A short write counts as a failure too, since the later comparison needs the full content.
    if (!file.open(QIODevice::WriteOnly) || file.write(TestContent) != TestContent.size())
        throw AmazonException(QStringLiteral("Error writing the test object"), file.errorString());
    // The file is closed, and its buffer written out, as the function returns, before the upload
    // reads it by path.
    return path;
}

// The test's requests are tried again after a transient answer, as uploads are, but not after a
// failure without one: its diagnosis (nothing listens, the port speaks the other scheme) comes from
// the first refusal, which more attempts would only repeat while the user waits for the report.
RetryPolicy checkRetries() {
    RetryPolicy policy;
    policy.retriesUnanswered = false;
    return policy;
}

// Whether an anonymous read at the address gets the test object.
bool servedAt(const QString& url, const TransferLimits& limits, const CancellationToken& cancel) {
    try {
        const HttpResponse read = FetchAnonymously(url, limits, cancel, checkRetries());
        // The status alone is not enough: a server may answer 200 with a page of its own for an
        // unknown address.
        return read.statusCode == 200 && read.body == TestContent;
    } catch (const AmazonException&) {
        // A cancel ends the test; any other failure leaves the public read's own diagnosis.
        if (cancel.IsCancelled())
            throw;
        return false;
    }
}

} // namespace

// Sorts a failure by its origin. Status 0 means that the service gave no refusal: with a transport
// fault the transport explains it, without one the fixed message is the whole diagnosis. A status
// other than 0 goes to the service's codes.
Diagnosis Diagnose(CheckStep step, const AmazonException& failure, const CheckContext& context) {
    if (failure.GetStatusCode() == 0 && failure.GetTransportFault() != TransportFault::None)
        return transportDiagnosis(step, failure, context);
    if (failure.GetStatusCode() == 0)
        return {Finding::Other, failure.GetMessage(), std::nullopt};
    return serviceDiagnosis(step, failure, context);
}

// Judges the answer to the public read. For example, 200 with other bytes is reported as "other
// content" and 404 as "status 404", both as NotAtPublicUrl, unless the bucket's own address served
// the object; then the public base is to blame.
Diagnosis DiagnosePublicRead(const HttpResponse& response, bool sameBytes, bool servedAtBucketUrl,
                             const CheckContext& context) {
    if (response.statusCode == 200 && sameBytes)
        return {Finding::Works,
                QStringLiteral("The storage works: a test object was stored, read back without credentials "
                               "at\r\n%1\r\nand deleted.")
                    .arg(context.publicUrl),
                std::nullopt};
    const QString answer = response.statusCode == 200 ? QStringLiteral("other content")
                                                      : QStringLiteral("status %1").arg(response.statusCode);
    // S3 refuses an anonymous read of an object that is not there as it refuses a private one, so a
    // refusal at the public address alone does not tell a wrong base from a bucket that is not public.
    if (servedAtBucketUrl)
        return {Finding::WrongPublicBase,
                QStringLiteral("The public URL base does not serve this bucket: the test object was stored "
                               "and can be read without credentials at the bucket's own address\r\n%1\r\nbut "
                               "not at its public address\r\n%2\r\n(%3).\r\nCorrect the public URL base, or "
                               "leave it empty to use the bucket's own address.")
                    .arg(context.bucketUrl, context.publicUrl, answer),
                std::nullopt};
    if (response.statusCode == 401 || response.statusCode == 403) {
        // The same refusal needs different advice: with the ACL already in use, turning it on is
        // no remedy, so a bucket policy is what remains.
        if (context.target.options.publicAcl)
            return {Finding::NotPublic,
                    QStringLiteral("The test object was stored with a public-read ACL, but it cannot be read "
                                   "without credentials at\r\n%1\r\nThe bucket ignores or refuses ACLs: make "
                                   "its objects public with a bucket policy instead.")
                        .arg(context.publicUrl),
                    std::nullopt};
        return {Finding::NotPublic,
                QStringLiteral(
                    "The test object was stored, but it cannot be read without credentials at\r\n%1\r\n"
                    "Make the bucket's objects public with a bucket policy, or turn on \"Make uploads "
                    "public with an ACL\".")
                    .arg(context.publicUrl),
                std::nullopt};
    }
    return {
        Finding::NotAtPublicUrl,
        QStringLiteral("The test object was stored, but\r\n%1\r\ndoes not serve it (%2).\r\nCheck the public "
                       "URL base and the path-style setting.")
            .arg(context.publicUrl, answer),
        std::nullopt};
}

// Runs the test from start to end and returns one diagnosis; AmazonException is caught here and
// does not reach the caller. onStep may be empty; otherwise it is called before each request with
// 0, 40 and 70 percent, and with 100 and an empty text after the delete.
Diagnosis CheckConnection(const ConnectionCheckInput& input, const CancellationToken& cancel,
                          const std::function<void(int percent, const QString& step)>& onStep) {
    const auto step = [&](int percent, const QString& text) {
        if (onStep)
            onStep(percent, text);
    };
    // The addresses contain the test file's name, so they are filled in once the file exists.
    CheckContext context{input.target, {}};
    const Diagnosis cancelled{Finding::Cancelled, QStringLiteral("The test was cancelled."), std::nullopt};

    // Must outlive the upload, which reads the file from it. Its destructor removes the folder and
    // the file, whichever way the function returns.
    QTemporaryDir folder;
    ObjectClient client(input.target);
    client.SetLimits(input.limits);
    client.SetCancellationToken(cancel);
    client.SetRetryPolicy(checkRetries());

    // Declared outside the try so that the handler can read it. It must change before the request
    // it stands for: an AccessDenied from the delete, read as one from the upload, would be
    // reported as a missing right to store.
    CheckStep current = CheckStep::Upload;
    try {
        if (!folder.isValid())
            throw AmazonException(QStringLiteral("Error creating a folder for the test object"),
                                  folder.errorString());
        const QString path = writeTestObject(folder);
        const QString fileName = GetFileName(path);
        context.publicUrl = input.publicUrlOf(path);
        context.bucketUrl = input.bucketUrlOf(path);

        step(0, QStringLiteral("Storing a test object…"));
        client.PutFile(path, input.folder, {});

        current = CheckStep::PublicRead;
        step(40, QStringLiteral("Reading it back without credentials…"));
        const HttpResponse read = FetchAnonymously(context.publicUrl, input.limits, cancel, checkRetries());
        const bool served = read.statusCode == 200 && read.body == TestContent;
        // The second read is made when the public address failed and the bucket's own address
        // differs from it; at the same address it would just ask the same question again.
        const bool servedAtBucketUrl = !served && context.bucketUrl != context.publicUrl &&
                                       servedAt(context.bucketUrl, input.limits, cancel);
        // The success text already says that the object was deleted. It is returned after
        // DeleteFile has come back, and a failure there gives the delete's diagnosis in its place.
        const Diagnosis readDiagnosis =
            DiagnosePublicRead(read, read.body == TestContent, servedAtBucketUrl, context);

        // Whatever the read found, the object does not stay.
        current = CheckStep::Delete;
        step(70, QStringLiteral("Deleting it…"));
        client.DeleteFile(input.folder, fileName);
        step(100, QString());
        return readDiagnosis;
    } catch (const AmazonException& failure) {
        // Asked first, because a cancelled transfer ends with an AmazonException too and would
        // otherwise be explained to the user as a fault of the connection.
        if (cancel.IsCancelled())
            return cancelled;
        return Diagnose(current, failure, context);
    }
}
