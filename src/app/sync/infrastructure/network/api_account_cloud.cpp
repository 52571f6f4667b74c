/*
 * Sends each account operation as one HTTP request and hands back the raw response text, leaving
 * the JSON to the caller. The public methods differ in path, body and idempotency key, and their
 * requests all run through bodyOf. That coroutine owns copies of what it needs, so a request in
 * flight does not depend on this object.
 */
#include "infrastructure/network/api_account_cloud.h"

#include "infrastructure/network/api_client.h"

namespace korvala {

namespace {

// The client is held by the frame, so an answer that lands after this object went still has it.
QCoro::Task<QString> bodyOf(std::shared_ptr<ApiClient> client, QString path, std::optional<Json> body,
                            std::optional<QString> idempotencyKey) {
    // An absent body selects GET, and the idempotency key is then ignored. An empty JSON object
    // still counts as a body and goes out as POST.
    if (!body) {
        const ApiResponse response = co_await client->get(std::move(path));
        co_return response.body;
    }
    const ApiResponse response = co_await client->post(std::move(path), std::move(body), std::move(idempotencyKey));
    co_return response.body;
}

}  // namespace

ApiAccountCloud::ApiAccountCloud(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

// Not a coroutine itself: it copies client_ into the frame of bodyOf and returns that task, so
// nothing here refers to this after the call.
QCoro::Task<QString> ApiAccountCloud::post(QString path, Json body, std::optional<QString> idempotencyKey) {
    return bodyOf(client_, std::move(path), std::move(body), std::move(idempotencyKey));
}

QCoro::Task<QString> ApiAccountCloud::registerShop(Json body, QString idempotencyKey) {
    return post(QStringLiteral("/auth/register"), std::move(body), std::move(idempotencyKey));
}

QCoro::Task<QString> ApiAccountCloud::resendVerification(Json body) {
    return post(QStringLiteral("/api/v1/auth/resend-verification"), std::move(body));
}

QCoro::Task<QString> ApiAccountCloud::requestPasswordReset(Json body) {
    return post(QStringLiteral("/auth/forgot-password"), std::move(body));
}

QCoro::Task<QString> ApiAccountCloud::authorizeRecoveryCode(Json body) {
    return post(QStringLiteral("/auth/recovery/authorize-code"), std::move(body));
}

QCoro::Task<QString> ApiAccountCloud::claimRecovery(Json body) {
    return post(QStringLiteral("/auth/recovery/claim"), std::move(body));
}

QCoro::Task<QString> ApiAccountCloud::resetPassword(Json body) {
    return post(QStringLiteral("/auth/reset-password"), std::move(body));
}

QCoro::Task<QString> ApiAccountCloud::fetchCompany() {
    return bodyOf(client_, QStringLiteral("/api/v1/company"), std::nullopt, std::nullopt);
}

}  // namespace korvala
