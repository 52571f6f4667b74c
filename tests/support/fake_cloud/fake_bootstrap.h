#pragma once

#include <QList>
#include <QString>
#include <map>

#include "platform/json.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_registration.h"

namespace korvala::testing {

// What the cloud holds for a shop once it has registered, so that the shop's first sync runs
// against it: each new registration becomes an owner account that signs in with the
// registered e-mail and password, in a company of its own ("shop-<n>") whose record
// (GET/PATCH /api/v1/company) carries the registered identity; when the registration answer
// says the cloud seeded the starter catalogue, the company's change log starts with those
// products, so the bootstrap page of the first sync brings them down. Requests of other
// companies keep the cloud's built-in answers.
class FakeBootstrap {
public:
    FakeBootstrap(FakeCloud& cloud, FakeRegistration& registration);

    // The products a seeded starter catalogue holds: {"id", "name", "price", ...} each.
    void setStarterProducts(QList<Json> products) { starterProducts_ = std::move(products); }
    static QList<Json> defaultStarterProducts();

    // The company registered with this e-mail; empty when none.
    QString companyOf(const QString& email) const;
    Json& companyRecord(const QString& companyId) { return companies_.at(companyId); }
    int shops() const { return int(companies_.size()); }

private:
    void registered(const Json& body, const Json& answer);
    std::optional<ScriptedResponse> companyAnswer(const HttpRequestRecord& request);

    FakeCloud& cloud_;
    QList<Json> starterProducts_ = defaultStarterProducts();
    std::map<QString, Json> companies_;
    std::map<QString, QString> emails_;
};

}  // namespace korvala::testing
