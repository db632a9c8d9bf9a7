#pragma once

#include "s3/HttpHeaderList.h"

#include <QString>

#include <cstdint>

// What the server answered to one request.
struct HttpResponse {
    QString body;
    int32_t statusCode = 0;
    HttpHeaderList headers;
};
