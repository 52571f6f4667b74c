#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

#include "platform/json.h"
#include "support/fake_http_server.h"

namespace korvala::testing {

// The cloud's product picture store and the companies' LAN secrets, inside FakeCloud.
//   POST /api/v1/products/image: raw bytes, "x-image-id" an id whose digest they match,
//        "Content-Type" image/...; a valid token -> 201 {"id"}; 400 for anything else
//   GET  /uploads/product-images/<id> (open) -> 200 the bytes with their image type, else 404
//   GET  /api/v1/companies/<id>/lan-secret -> {"secret"} for the token's own company (made
//        at its first request and kept), 403 for another; 404 while secrets are off
class FakePictureStore {
public:
    static bool isPicturePath(const QString& path);

    // The caller's company (none without a valid token); none: not a picture store request.
    std::optional<ScriptedResponse> answer(const std::optional<QString>& company, const HttpRequestRecord& request);

    std::map<QString, QByteArray>& pictures() { return pictures_; }
    void setSecretsOff(bool isOff) { areSecretsOff_ = isOff; }
    QString secretOf(const QString& company);

    Json state() const;
    void restoreState(const Json& state);

private:
    std::map<QString, QByteArray> pictures_;
    std::map<QString, QString> secrets_;
    bool areSecretsOff_ = false;
};

}  // namespace korvala::testing
