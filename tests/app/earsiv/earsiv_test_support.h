/*
 * Gives the e-Arşiv tests their common ground: a fixture with a fake portal and clients pointed at
 * it, a helper that turns a task's failure into its message, and a recorder for Qt log lines. The
 * fixture's clock is shared with its clients, so advancing it ages their tokens without waiting.
 */
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <memory>
#include <optional>

#include "infrastructure/network/gib_earsiv_client.h"
#include "support/fake_earsiv_portal/fake_earsiv_portal.h"
#include "support/run_task.h"

namespace korvala::testing {

// Every message line written while it lives.
class PortalLogLines {
public:
    // Clears what an earlier recorder left, since the list is shared by all instances.
    PortalLogLines() : previous_(qInstallMessageHandler(&PortalLogLines::collect)) { lines().clear(); }
    ~PortalLogLines() { qInstallMessageHandler(previous_); }
    const QStringList& all() const { return lines(); }

private:
    // Static because qInstallMessageHandler takes a plain function, which has no object to write
    // to.
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }
    QtMessageHandler previous_;
};

// The text of the failure a task ends with; none when it succeeds.
template <class T>
std::optional<QString> portalFailureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const AppError& failure) {
        return failure.message();
    }
    return std::nullopt;
}

// A fake portal with one account per mode and a client of each mode on a pinned clock.
class EArsivPortalTest : public ::testing::Test {
protected:
    static inline const QString kProductionUser = QStringLiteral("48151623");
    // Holds characters with a meaning in form encoding, so a password sent unescaped would arrive
    // changed.
    static inline const QString kProductionPassword = QStringLiteral("Uretim&Sifre=1+2");

    void SetUp() override {
        ASSERT_TRUE(portal_.listen());
        portal_.addAccount(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword, true);
        portal_.addAccount(kProductionUser, kProductionPassword, false);
        client_ = makeClient(true);
    }

    std::unique_ptr<GibEArsivClient> makeClient(bool isTestMode,
                                                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return std::make_unique<GibEArsivClient>(isTestMode, portal_.baseUrl(), limit, clock_);
    }

    QString signIn() { return runTask(client_->login(FakeEArsivPortal::kTestUser, FakeEArsivPortal::kTestPassword)); }

    // Declared before client_, so the client is destroyed first, while the clock and portal it
    // works with still exist.
    ManualClock clock_{Timestamp::fromLocal(2026, 3, 14, 9, 5, 7)};
    FakeEArsivPortal portal_;
    std::unique_ptr<GibEArsivClient> client_;
};

}  // namespace korvala::testing
