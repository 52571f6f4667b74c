#include "infrastructure/network/api_customer_portal_cloud.h"

#include <QUrl>

#include "domain/utils/portal_link_generator.h"
#include "infrastructure/network/api_client.h"
#include "platform/json.h"

namespace korvala {

namespace {

// A member read as text: strings as they are, numbers in their JSON form, none when missing.
std::optional<QString> memberText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (found->is_string()) return jsonToQString(*found);
    return dumpJson(*found);
}

}  // namespace

ApiCustomerPortalCloud::ApiCustomerPortalCloud(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<std::optional<QString>> ApiCustomerPortalCloud::statementLink(QString customerId) {
    // A dot segment is resolved away by the URL, whatever its encoding.
    if (customerId.isEmpty() || customerId == QLatin1String(".") || customerId == QLatin1String("..")) {
        co_return std::nullopt;
    }
    const QString path = QStringLiteral("/api/v1/portal/customers/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(customerId)) + QStringLiteral("/statement-link");
    const std::shared_ptr<ApiClient> client = client_;
    const ApiResponse response = co_await client->post(path, Json::object());
    if (!response.isSuccess()) co_return std::nullopt;
    const std::optional<Json> body = tryParseJson(response.body.toUtf8());
    if (!body || !body->is_object()) co_return std::nullopt;
    co_return PortalLinkGenerator::normalizeServerStatementUrl(memberText(*body, "token"), memberText(*body, "url"));
}

}  // namespace korvala
