/*
 * Describes one archive and serves it for download, with overrides that let the description and
 * the transfer disagree with the real bytes. Both handlers capture this, so the object must
 * outlive the cloud's use of them.
 */
#include "support/fake_cloud/fake_ready_catalog.h"

#include "platform/crypto.h"

namespace korvala::testing {

FakeReadyCatalog::FakeReadyCatalog(FakeCloud& cloud) {
    cloud.route("GET", QStringLiteral("/api/v1/catalogs/ready"),
                [this](const HttpRequestRecord&) -> std::optional<ScriptedResponse> { return describe(); });
    cloud.route("GET", QStringLiteral("/api/v1/catalogs/ready/download"),
                [this](const HttpRequestRecord&) -> std::optional<ScriptedResponse> { return serve(); });
}

void FakeReadyCatalog::setArchive(QByteArray bytes, QString name) {
    // Taken once: a real cloud publishes the digest, it does not hash the archive per request.
    digest_ = crypto::sha256Hex(bytes);
    archive_ = std::move(bytes);
    name_ = std::move(name);
}

ScriptedResponse FakeReadyCatalog::describe() const {
    // The raw body wins over everything else, even when there is no archive.
    if (rawDescription_) return ScriptedResponse::json(200, *rawDescription_);
    if (!archive_) return ScriptedResponse::json(200, R"({"available":false})");
    Json body{{"available", true}, {"name", toStd(name_)}, {"productCount", 3}};
    // Three cases for a 10-byte archive: no override gives 10, an override of 12 gives 12, and an
    // override holding nullopt drops the field. The digest below works the same way.
    const std::optional<Json> size = describedSize_.value_or(Json(archive_->size()));
    if (size) body["sizeBytes"] = *size;
    const std::optional<QString> digest = describedDigest_.value_or(digest_);
    if (digest) body["sha256"] = toStd(*digest);
    return ScriptedResponse::json(200, dumpJsonBytes(body));
}

ScriptedResponse FakeReadyCatalog::serve() {
    // Counts each request, including those answered with an error.
    ++downloads_;
    if (downloadFailure_) return ScriptedResponse::json(*downloadFailure_, R"({"error":"catalog_unavailable"})");
    if (!archive_) return ScriptedResponse::json(404, R"({"error":"not_found"})");
    ScriptedResponse response;
    response.headers = {{"Content-Type", "application/zip"}};
    response.body = *archive_;
    // Pace, stall and length settings apply to the archive alone; the error answers above go out
    // without them.
    response.streaming = streaming_;
    return response;
}

}  // namespace korvala::testing
