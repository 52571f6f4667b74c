#include "support/fake_cloud/fake_bootstrap.h"

#include <QDateTime>

namespace korvala::testing {

namespace {

QString nowUtc() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

}  // namespace

FakeBootstrap::FakeBootstrap(FakeCloud& cloud, FakeRegistration& registration) : cloud_(cloud) {
    registration.onRegistered([this](const Json& body, const Json& answer) { registered(body, answer); });
    for (const char* method : {"GET", "PATCH"}) {
        cloud.route(method, QStringLiteral("/api/v1/company"),
                    [this](const HttpRequestRecord& request) { return companyAnswer(request); });
    }
}

QList<Json> FakeBootstrap::defaultStarterProducts() {
    return {Json{{"id", "starter-1"}, {"name", "Çay 500 g"}, {"price", 85.0}, {"quantity", 0}, {"category", "İçecek"}},
            Json{{"id", "starter-2"}, {"name", "Şeker 1 kg"}, {"price", 42.5}, {"quantity", 0}, {"category", "Gıda"}},
            Json{{"id", "starter-3"}, {"name", "Fındık İçi 250 g"}, {"price", 120.0}, {"quantity", 0}, {"category", "Kuruyemiş"}}};
}

QString FakeBootstrap::companyOf(const QString& email) const {
    const auto found = emails_.find(email);
    return found == emails_.end() ? QString() : found->second;
}

void FakeBootstrap::registered(const Json& body, const Json& answer) {
    const QString company = QStringLiteral("shop-%1").arg(companies_.size() + 1);
    const QString email = jsonString(body, "email");
    emails_[email] = company;
    cloud_.addAccount(Json{{"id", toStd(QStringLiteral("owner-") + company)},
                           {"email", toStd(email)},
                           {"name", body.value("name", Json(""))},
                           {"role", "owner"},
                           {"company_id", toStd(company)},
                           {"is_active", true}},
                      jsonString(body, "password"));
    companies_[company] = Json{{"id", toStd(company)},
                               {"name", body.value("company_name", Json(""))},
                               {"phone", body.value("phone", Json(""))},
                               {"address", body.value("address", Json(""))},
                               {"tax_number", body.value("tax_number", Json(""))},
                               {"logo_url", nullptr},
                               {"owner_name", body.value("name", Json(""))},
                               {"email", toStd(email)},
                               {"city", body.value("city", Json(""))},
                               {"district", body.value("district", Json(""))},
                               {"type", ""},
                               {"currency", "₺"},
                               {"version", 1},
                               {"updated_at", toStd(nowUtc())}};
    const auto seeded = answer.find("starter_catalog_seeded");
    if (seeded == answer.end() || !seeded->is_boolean() || !seeded->get<bool>()) return;
    for (const Json& product : starterProducts_) {
        const QString id = jsonString(product, "id");
        cloud_.sync().append(company, {0, QStringLiteral("starter-%1").arg(id), QStringLiteral("cloud"),
                                       QStringLiteral("product"), id, QStringLiteral("UPSERT"), product, {}});
    }
}

std::optional<ScriptedResponse> FakeBootstrap::companyAnswer(const HttpRequestRecord& request) {
    const std::optional<QString> company = cloud_.companyOf(request);
    if (!company) return std::nullopt;
    const auto found = companies_.find(*company);
    if (found == companies_.end()) return std::nullopt;
    Json& record = found->second;
    if (request.method == "PATCH") {
        const std::optional<Json> body = tryParseJson(request.body);
        if (!body || !body->is_object()) return ScriptedResponse::json(400, dumpJsonBytes(Json{{"error", "invalid_body"}}));
        for (const auto& [key, value] : body->items()) {
            if (key != "expected_version" && key != "force") record[key] = value;
        }
        record["version"] = record["version"].get<std::int64_t>() + 1;
        record["updated_at"] = toStd(nowUtc());
    }
    return ScriptedResponse::json(200, dumpJsonBytes(record));
}

}  // namespace korvala::testing
