/*
 * Gives a drawer test its container, its signed-in user and readers for what a write left behind.
 * A test calls the actions, then compares the stored rows, read with plain SQL, with the report
 * that the provider family holds. The stored rows are turned into the same strings on both kinds
 * of file, so one expectation serves both. The user, the notices and the subscription live in the
 * fixture and are captured by reference to it, so the subscription has to end before the fixture
 * does.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/infrastructure/database/gate_support.h"
#include "domain/events/cash_drawer_events.h"
#include "domain/events/event_publisher.h"
#include "domain/models/auth_user.h"
#include "infrastructure/database/database_manager.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "platform/state/async_value.h"
#include "providers/auth_providers.h"
#include "providers/end_of_day_cash_providers.h"
#include "providers/end_of_day_providers.h"
#include "providers/event_providers.h"
#include "support/list_container_fixture.h"

namespace korvala::testing {

// The drawer of 10 March 2025 (Istanbul) on a real legacy v66 or core v9 file, through the
// wiring's providers, with a signed-in user that a test may swap. Drawer notices land in
// `notices_` by day key; sync requests are counted by the list fixture.
class DrawerTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        // The user is set before the container is made. The override reads the member each time it
        // runs, which is what lets a test swap the user later.
        user_ = userWith(UserRole::cashier);
        container_ = makeContainer({currentUserProvider.overrideWith([this](Ref&) { return user_; })});
        subscription_ = container().read(eventPublisherProvider)->subscribe<CashDrawerChangedEvent>(
            [this](const CashDrawerChangedEvent& event) { notices_.append(event.dayKey); });
    }
    void TearDown() override {
        // The lock is global to the process, so one left behind by a test would refuse the writes
        // of the next.
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        // The publisher comes from the container, so this has to run before the base class tears
        // down. Without a container there is nothing to unsubscribe from.
        if (container_) container().read(eventPublisherProvider)->unsubscribe(subscription_);
        ListContainerTest::TearDown();
    }

public:
    static std::shared_ptr<const AuthUser> userWith(UserRole role, QStringList permissions = {}) {
        AuthUser user;
        // Users of the same role get the same id; only the role and the permissions tell them
        // apart.
        user.id = QStringLiteral("u-") + userRoleName(role);
        user.name = QStringLiteral("Kasa ") + userRoleLabel(role);
        user.role = role;
        user.permissions = std::move(permissions);
        return std::make_shared<const AuthUser>(user);
    }
    void signIn(std::shared_ptr<const AuthUser> user) {
        // The member changes first and the provider is invalidated after it, so the next read
        // builds from the new user. Null means that nobody is signed in.
        user_ = std::move(user);
        container().invalidate(currentUserProvider);
    }

    static QDate day(int d = 10) { return QDate(2025, 3, d); }
    static Timestamp at(int d = 10, int hour = 0, int minute = 0) { return Timestamp::fromLocal(2025, 3, d, hour, minute); }
    EndOfDayActions& actions() { return *container().read(endOfDayActionsProvider); }
    EndOfDayRepository& repository() { return *container().read(endOfDayRepositoryProvider); }
    SqliteConnection& shop() { return isCore() ? *core_->targetDb() : db(); }

    // The day's report as the family holds it now (read when not yet read).
    EndOfDayReport report(QDate d = day()) {
        const auto value = container().read(endOfDayReportProvider.of(d));
        // A failed read is recorded as a test failure and an empty report is returned, so the
        // caller goes on without dereferencing a missing value.
        EXPECT_TRUE(value && value->value().has_value()) << (value ? value->errorMessage().toStdString() : "none");
        return value && value->value() ? *value->value() : EndOfDayReport{};
    }
    // Counts each rebuild of the day's report for as long as the returned subscription lives.
    ListenerSubscription countReloads(QDate d, int& reloads) {
        // The counter is captured by reference, so it has to outlive the returned subscription.
        return endOfDayReportProvider.listen(container(), d, [&reloads](const auto&) { ++reloads; });
    }

    // "opening/counted/expected/difference notes" of the stored count rows, kuruş on both files.
    QStringList storedCounts() {
        // The legacy columns hold lira, so they are rounded before the cast, which cuts decimals
        // off: 0.29 * 100 is a little under 29 in floating point and would become 28. A null note
        // is read as '-', which keeps the last column a string for the std::get below.
        const QString sql = isCore()
            ? QStringLiteral("SELECT opening_balance_cents, actual_amount_cents, expected_amount_cents, difference_cents, "
                             "IFNULL(notes, '-') FROM cash_counts ORDER BY id")
            : QStringLiteral("SELECT CAST(ROUND(opening_balance * 100) AS INTEGER), CAST(ROUND(counted_cash * 100) AS INTEGER), "
                             "CAST(ROUND(expected_cash * 100) AS INTEGER), CAST(ROUND(difference * 100) AS INTEGER), "
                             "IFNULL(notes, '-') FROM cash_counts ORDER BY date");
        QStringList rows;
        for (const SqliteRow& row : shop().query(sql)) {
            rows << QStringLiteral("%1/%2/%3/%4 %5")
                        .arg(std::get<std::int64_t>(row.at(0)))
                        .arg(std::get<std::int64_t>(row.at(1)))
                        .arg(std::get<std::int64_t>(row.at(2)))
                        .arg(std::get<std::int64_t>(row.at(3)))
                        .arg(std::get<QString>(row.at(4)));
        }
        return rows;
    }
    // "category/description/kuruş day" of the live expense rows.
    QStringList storedExpenses() {
        // Only the legacy query filters on is_deleted, so a deleted expense is left out there by
        // its mark.
        const QString sql = isCore()
            ? QStringLiteral("SELECT category, description, amount_cents, expense_date FROM cash_expenses ORDER BY id")
            : QStringLiteral("SELECT category, description, CAST(ROUND(amount * 100) AS INTEGER), created_at FROM cash_expenses "
                             "WHERE is_deleted = 0 ORDER BY id");
        QStringList rows;
        for (const SqliteRow& row : shop().query(sql)) {
            // The core file keeps milliseconds and the legacy file keeps text. Text that can't be
            // parsed becomes the default timestamp, so the comparison fails on the date instead of
            // the read breaking off.
            const QString when = isCore()
                ? Timestamp::fromMilliseconds(std::get<std::int64_t>(row.at(3))).toLocalDate()
                : Timestamp::parse(std::get<QString>(row.at(3))).value_or(Timestamp()).toLocalDate();
            rows << QStringLiteral("%1/%2/%3 %4")
                        .arg(std::get<QString>(row.at(0)), std::get<QString>(row.at(1)))
                        .arg(std::get<std::int64_t>(row.at(2)))
                        .arg(when);
        }
        return rows;
    }

    std::shared_ptr<const AuthUser> user_;
    QStringList notices_;
    EventPublisher::SubscriptionId subscription_{};
};

}  // namespace korvala::testing
