#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace korvala {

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
    virtual QCoro::Task<> prepareLocalPictures() = 0;
    // Pictures that products name but this computer lacks; returns how many were fetched.
    virtual QCoro::Task<int> fetchMissingPictures() = 0;
};

// Until the catalogue data work provides the real one.
class NoProductImageSync final : public ProductImageSync {
public:
    void setAccessTokenSource(AccessTokenSource) override {}
    QCoro::Task<> start(QString) override { co_return; }
    QCoro::Task<> prepareLocalPictures() override { co_return; }
    QCoro::Task<int> fetchMissingPictures() override { co_return 0; }
};

}  // namespace korvala
