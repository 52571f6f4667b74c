#pragma once

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "infrastructure/network/api_client.h"
#include "support/fake_cloud/fake_cloud.h"
#include "support/run_task.h"

namespace korvala::testing {

// Runs the task to its end; the ApiException it failed with, or nullopt on success.
template <class T>
std::optional<ApiException> failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const ApiException& failure) {
        return failure;
    }
    return std::nullopt;
}

// A fake cloud and a client signed in to it; the client's refresh trades the refresh token
// at the fake's refresh endpoint through the client itself, as the sign-in service does.
class CloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud_.listen());
        client_ = makeClient();
    }

    std::unique_ptr<ApiClient> makeClient(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return std::make_unique<ApiClient>(cloud_.baseUrl(), limit);
    }

    void signIn() {
        client_->setJwtToken(cloud_.issueToken());
        refreshToken_ = cloud_.issueRefreshToken();
        client_->setOnTokenRefresh([this] { return refreshThroughCloud(); });
    }

    QCoro::Task<bool> refreshThroughCloud() {
        ++refreshCalls_;
        if (refreshPause_.count() > 0) {
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(refreshPause_);
            co_await pause;
        }
        const Json request{{"refresh_token", toStd(refreshToken_)}};
        const QString path = QStringLiteral("/auth/refresh");
        const ApiResponse answer = co_await client_->post(path, request);
        const Json pair = answer.json();
        refreshToken_ = jsonString(pair, "refresh_token");
        client_->setJwtToken(jsonString(pair, "access_token"));
        co_return true;
    }

    FakeCloud cloud_;
    std::unique_ptr<ApiClient> client_;
    QString refreshToken_;
    int refreshCalls_ = 0;
    std::chrono::milliseconds refreshPause_{0};
};

}  // namespace korvala::testing
