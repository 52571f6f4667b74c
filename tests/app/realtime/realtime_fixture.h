/*
 * Connects a real ConnectionManager to the fake cloud and records what it reports. SetUp starts
 * both fakes and signs a client in; a test then adjusts the settings, calls make() and drives the
 * manager it returns. The session closures read user_, token_ and the refresh flags when they are
 * called, so these can change while a connection runs. The ping and pong limits are copied by
 * make() and have to be set before it.
 */
#pragma once

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "infrastructure/network/api_client.h"
#include "infrastructure/realtime/connection_manager.h"
#include "infrastructure/realtime/event_dispatcher.h"
#include "infrastructure/realtime/reconnect_manager.h"
#include "infrastructure/realtime/web_socket_manager.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/fake_cloud/fake_realtime.h"

namespace korvala::testing {

// A signed-in shop against the fake cloud's realtime side, with short timers and the records
// kept in order.
class RealtimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud_.listen());
        ASSERT_TRUE(realtime_.listen());
        client_ = std::make_shared<ApiClient>(cloud_.baseUrl(), std::chrono::seconds(5));
        client_->setJwtToken(cloud_.issueToken());
        AuthUser user;
        user.id = QStringLiteral("u-1");
        user.companyId = FakeCloud::kCompanyId;
        user_ = user;
    }
    // A test may not have called make(), hence the check. The short wait lets work posted by
    // dispose run while the fakes are still there.
    void TearDown() override {
        if (manager_) manager_->dispose();
        manager_.reset();
        QTest::qWait(10);
    }

    ConnectionManager& make() {
        ConnectionManager::Options options;
        options.socket = socket_;
        // The constant draw of 0.5 takes the place of chance, so the retry delays are the same in
        // each run.
        options.reconnect = std::make_shared<ReconnectManager>(ReconnectConstants{std::chrono::milliseconds(20),
                                                                                  std::chrono::milliseconds(80), 2.0, 0.2},
                                                               [] { return 0.5; });
        reconnect_ = options.reconnect;
        options.dispatcher = dispatcher_;
        options.client = client_;
        options.webSocketUrl = realtime_.webSocketUrl();
        options.pingInterval = pingInterval_;
        options.pongLimit = pongLimit_;
        options.session.currentUser = [this] { return user_; };
        options.session.token = [this] { return token_ ? client_->jwtToken() : std::nullopt; };
        // Noted before the outcome is decided, so a failing refresh is counted too. A set
        // refreshFailure_ wins over isRefreshGood_: the call then throws with that status instead
        // of returning an answer.
        options.session.refreshToken = [this]() -> QCoro::Task<bool> {
            records_.push_back("refresh");
            if (refreshFailure_) throw ApiException(QStringLiteral("Session expired"), refreshFailure_);
            co_return isRefreshGood_;
        };
        // The expiry is only noted; user_ and the client's token stay as they were.
        options.session.expireSession = [this](QString reason, QString code) -> QCoro::Task<> {
            expired_.push_back(reason + QStringLiteral(" / ") + code);
            co_return;
        };
        // Each telemetry event adds one entry to both lists, but a refresh adds to records_ alone.
        // After a refresh the same index no longer points to matching entries.
        options.telemetry.record = [this](const QString& event, TelemetryLevel, const Json& fields) {
            records_.push_back(event.toStdString());
            fields_.push_back(fields);
        };
        options.telemetry.isForwardingWarnings = [] { return false; };
        options.onStatus = [this](RealtimeStatus status) { statuses_.push_back(toString(status).toStdString()); };
        manager_ = std::make_shared<ConnectionManager>(std::move(options));
        return *manager_;
    }
    // Needs make() first. It polls the present status, so a short-lived one can be missed;
    // statuses_ keeps those.
    bool waitForStatus(RealtimeStatus status, int timeoutMs = 60000) {
        return QTest::qWaitFor([&] { return manager_->status() == status; }, timeoutMs);
    }
    bool hasRecord(const std::string& name) const {
        return std::find(records_.begin(), records_.end(), name) != records_.end();
    }
    int countOf(const std::string& name) const { return static_cast<int>(std::count(records_.begin(), records_.end(), name)); }

    FakeCloud cloud_;
    // Built from cloud_, so it must be declared after it.
    FakeRealtime realtime_{cloud_};
    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<WebSocketManager> socket_ = std::make_shared<WebSocketManager>();
    std::shared_ptr<EventDispatcher> dispatcher_ = std::make_shared<EventDispatcher>();
    std::shared_ptr<ReconnectManager> reconnect_;
    std::shared_ptr<ConnectionManager> manager_;
    std::optional<AuthUser> user_;
    bool token_ = true;
    bool isRefreshGood_ = true;
    std::optional<int> refreshFailure_;
    std::chrono::milliseconds pingInterval_{30'000};
    std::chrono::milliseconds pongLimit_{10'000};
    std::vector<std::string> records_;
    std::vector<Json> fields_;
    std::vector<std::string> statuses_;
    std::vector<QString> expired_;
};

}  // namespace korvala::testing
