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
    WriteDenied,    // the key may not put objects into the bucket
    NotPublic,      // stored, but not readable without credentials
    NotAtPublicUrl, // stored, but the public address does not serve it
    DeleteFailed,
    TlsFailure,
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
};

// The diagnosis of a request that failed in the step.
Diagnosis Diagnose(CheckStep step, const AmazonException& failure, const CheckContext& context);

// The diagnosis of the anonymous read of the test object: its status and whether the body was
// the uploaded one.
Diagnosis DiagnosePublicRead(const HttpResponse& response, bool sameBytes, const CheckContext& context);

struct ConnectionCheckInput {
    S3Target target;
    QString folder; // the user id
    // The public address of an uploaded file.
    std::function<QString(const QString& filePath)> publicUrlOf;
    TransferLimits limits;
};

// Uploads a small test object, reads it back at its public address without credentials, and
// deletes it with a signed DELETE. `onStep` hears of each step as it begins: percent and a text.
Diagnosis CheckConnection(const ConnectionCheckInput& input, const CancellationToken& cancel,
                          const std::function<void(int percent, const QString& step)>& onStep);
