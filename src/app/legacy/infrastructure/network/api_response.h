#pragma once

#include <QByteArray>
#include <QString>

#include "platform/json.h"

namespace korvala {

struct ApiResponse {
    int statusCode = 0;
    QString body;
    // The bytes as they came, for a caller that stores the answer as a file; null for an answer
    // built without them.
    QByteArray rawBody;

    // The body as JSON; throws ArgumentError("invalid_json") when it is not JSON.
    Json json() const;
    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }

    // Decodes with the Content-Type's charset; without one, "application/json" is UTF-8 and
    // every other type Latin-1. An unknown charset is read as if none were named.
    static QString decodeBody(const QByteArray& bytes, const QByteArray& contentType);

    // What the answer says; the raw bytes are how it was carried.
    bool operator==(const ApiResponse& other) const {
        return statusCode == other.statusCode && body == other.body;
    }
};

}  // namespace korvala
