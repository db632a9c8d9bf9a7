#pragma once

#include "net/HttpHeaderList.h"

#include <QByteArray>

#include <cstdint>

// What the server answered to one request.
struct HttpResponse {
    QByteArray body;
    int32_t statusCode = 0;
    HttpHeaderList headers;
    // How many times the request was sent to get this answer.
    int attempts = 1;
};
