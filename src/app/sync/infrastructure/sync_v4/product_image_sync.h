#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace korvala {

class SqliteConnection;

// Picture ids converted here that the cloud store has not yet accepted (a text list in the
// shared preferences); a pulled reset keeps their files, later passes upload them again.
inline const QString kPendingPictureUploadsKey = QStringLiteral("product_images_pending_upload");

// The product pictures' side of a legacy sync pass.
//
// Contract: the access token handed over is for this service's own requests to the cloud;
// it is never sent to another computer of the shop, nor logged.
class ProductImageSync {
public:
    using AccessTokenSource = std::function<std::optional<QString>()>;

    virtual ~ProductImageSync() = default;
    virtual void setAccessTokenSource(AccessTokenSource source) = 0;
    // An empty scope (no signed-in company) keeps the service idle.
    virtual QCoro::Task<> start(QString companyScope) = 0;
    // `database` is the pass's legacy connection; it outlives the call.
    virtual QCoro::Task<> prepareLocalPictures(SqliteConnection& database) = 0;
    // Pictures that products name but this computer lacks; returns how many were fetched.
    virtual QCoro::Task<int> fetchMissingPictures(SqliteConnection& database) = 0;
};

// A pass without pictures (the first pass of a new shop, the outbox drain).
class NoProductImageSync final : public ProductImageSync {
public:
    void setAccessTokenSource(AccessTokenSource) override {}
    QCoro::Task<> start(QString) override { co_return; }
    QCoro::Task<> prepareLocalPictures(SqliteConnection&) override { co_return; }
    QCoro::Task<int> fetchMissingPictures(SqliteConnection&) override { co_return 0; }
};

}  // namespace korvala
