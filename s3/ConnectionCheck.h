#pragma once

#include "base/CancellationToken.h"
#include "net/HttpRequest.h"
#include "s3/AmazonException.h"
#include "s3/S3Target.h"

#include <QString>

#include <functional>
#include <optional>

// What a connection check found; the first failure decides.
enum class Finding {
    Works,
    UnknownKey,        // the service does not know the access key id
    SignatureMismatch, // the secret does not fit the key
    WrongRegion,       // the bucket lives in another region
    V2Refused,         // the service takes only signature version 4
    AclNotAllowed,     // the bucket has ACLs disabled
    BucketMissing,
    WriteDenied,     // the key may not put objects into the bucket
    NotPublic,       // stored, but not readable without credentials
    NotAtPublicUrl,  // stored, but the public address does not serve it
    WrongPublicBase, // stored and public at the bucket's own address, but the public URL base serves another
                     // place
    DeleteFailed,
    TlsFailure,
    SchemeMismatch, // the endpoint's port speaks HTTPS where plain HTTP is set, or the reverse
    Unreachable,
    Timeout,
    Cancelled,
    Other,
};

struct Diagnosis {
    Finding finding = Finding::Other;
    // What happened and what to change, in plain words.
    QString advice;
    // The region that the service named as the bucket's.
    std::optional<QString> expectedRegion;
};

// The step of the check that a failure belongs to.
enum class CheckStep { Upload, PublicRead, Delete };

// What the account's settings say, for the advice.
struct CheckContext {
    S3Target target;
    QString publicUrl; // of the test object
    QString bucketUrl; // of the test object at the bucket's own address, without the public URL base
};

// The diagnosis of a request that failed in the step.
Diagnosis Diagnose(CheckStep step, const AmazonException& failure, const CheckContext& context);

// The diagnosis of the anonymous read of the test object at its public address: its status,
// whether the body was the uploaded one, and whether an anonymous read at the bucket's own address
// got the uploaded bytes where the public address differs from it.
Diagnosis DiagnosePublicRead(const HttpResponse& response, bool sameBytes, bool servedAtBucketUrl,
                             const CheckContext& context);

struct ConnectionCheckInput {
    S3Target target;
    QString folder; // the user id
    // The public address of an uploaded file.
    std::function<QString(const QString& filePath)> publicUrlOf;
    // Its address at the bucket's own place on the server, whatever the public URL base.
    std::function<QString(const QString& filePath)> bucketUrlOf;
    TransferLimits limits;
};

// Uploads a small test object, reads it back at its public address without credentials (and,
// where that fails, at the bucket's own address, to tell a wrong public URL base from a bucket that
// is not public), and deletes it with a signed DELETE. `onStep` hears of each step as it begins: percent and
// a text.
Diagnosis CheckConnection(const ConnectionCheckInput& input, const CancellationToken& cancel,
                          const std::function<void(int percent, const QString& step)>& onStep);
