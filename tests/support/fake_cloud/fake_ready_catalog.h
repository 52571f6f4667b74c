#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"

namespace korvala::testing {

// The cloud's ready catalogue, installed on a FakeCloud:
//   GET /api/v1/catalogs/ready          -> {available, name, sizeBytes, productCount, sha256}
//   GET /api/v1/catalogs/ready/download -> the archive, streamed in pieces
// Without an archive the description says {"available": false}. The switches bend one part of
// the answer each, so a client meets a cloud that lies about its length, its digest or its speed.
class FakeReadyCatalog {
public:
    explicit FakeReadyCatalog(FakeCloud& cloud);

    // The archive served; the description names it with its own size and digest.
    void setArchive(QByteArray bytes, QString name = QStringLiteral("Hazır Katalog"));
    void clearArchive() { archive_.reset(); }
    // Answered as given instead of the built description.
    void setRawDescription(std::optional<QByteArray> body) { rawDescription_ = std::move(body); }
    // The description's "sizeBytes" and "sha256" replaced, or (with nullopt) left out.
    void setDescribedSize(std::optional<Json> size) { describedSize_ = std::move(size); }
    void setDescribedDigest(std::optional<QString> digest) { describedDigest_ = std::move(digest); }

    void omitContentLength(bool omit) { streaming_.omitLength = omit; }
    void declareLength(std::optional<qint64> length) { streaming_.declaredLength = length; }
    void pace(qsizetype chunkBytes, std::chrono::milliseconds interval) {
        streaming_.chunkBytes = chunkBytes;
        streaming_.interval = interval;
    }
    void stallAfter(std::optional<qsizetype> bytes) { streaming_.stallAfter = bytes; }
    // The archive request is answered with this status and a JSON error instead.
    void failDownloadWith(std::optional<int> status) { downloadFailure_ = status; }

    int downloads() const { return downloads_; }

private:
    ScriptedResponse describe() const;
    ScriptedResponse serve();

    std::optional<QByteArray> archive_;
    QString digest_;
    QString name_;
    std::optional<QByteArray> rawDescription_;
    // Unset: the archive's own; set to nullopt: left out.
    std::optional<std::optional<Json>> describedSize_;
    std::optional<std::optional<QString>> describedDigest_;
    ScriptedResponse::Streaming streaming_;
    std::optional<int> downloadFailure_;
    int downloads_ = 0;
};

}  // namespace korvala::testing
