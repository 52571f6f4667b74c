#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core_next/domain/models/sync_dtos.h"
#include "core_next/domain/models/sync_mutation.h"
#include "core_next/infrastructure/sync/sync_exceptions.h"

class QNetworkAccessManager;

namespace korvala::core_next {

// The core side of the sync protocol (version 6) under a base ending in "/api/v4/sync".
// Requests fail only with the SyncException family. One caller at a time; main thread.
class SyncV4HttpClient {
public:
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;
    using UnauthorizedHandler = std::function<QCoro::Task<bool>()>;
    static constexpr int kMaxPushMutations = 100;
    static constexpr int kPullLimit = 200;

    SyncV4HttpClient(QString baseUrl, QString deviceId, UnauthorizedHandler onUnauthorized, TokenProvider tokenProvider,
                     std::chrono::milliseconds timeout = std::chrono::seconds(15));
    ~SyncV4HttpClient();
    SyncV4HttpClient(const SyncV4HttpClient&) = delete;
    SyncV4HttpClient& operator=(const SyncV4HttpClient&) = delete;

    const QString& baseUrl() const { return baseUrl_; }
    const QString& deviceId() const { return deviceId_; }

    // More than 100 mutations throw ArgumentError before anything is sent.
    QCoro::Task<SyncPushResponseDto> push(std::vector<SyncMutation> mutations);
    QCoro::Task<SyncPullResponseDto> pull(std::int64_t cursor);
    QCoro::Task<SyncBootstrapResponseDto> bootstrap();
    void close();

private:
    struct Request {
        QByteArray method;
        QString pathAndQuery;
        QByteArray body;
        const char* shapeError;
    };
    QCoro::Task<Json> run(Request request);
    QCoro::Task<Json> attempt(const Request& request);
    QCoro::Task<Json> exchange(const Request& request);

    const QString baseUrl_;
    const QString deviceId_;
    const UnauthorizedHandler onUnauthorized_;
    const TokenProvider tokenProvider_;
    const std::chrono::milliseconds timeout_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace korvala::core_next
