/*
 * Sets up a signed-in customers screen without its widgets and gives tests short ways to reach it.
 * page() is the controller under test, while repository() goes past it to seed and check the
 * store. auditRows() and escrowLot() use SQL directly, the first to read what was recorded and the
 * second to plant lots. Both page() and repository() come from the same container, so they work on
 * the same data.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <vector>

#include "domain/models/auth_user.h"
#include "domain/repositories/i_customer_repository.h"
#include "infrastructure/database/database_manager.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/customers_controller.h"
#include "providers/auth_providers.h"
#include "providers/customer_providers.h"
#include "providers/customer_repository_providers.h"
#include "support/list_container_fixture.h"
#include "support/run_task.h"

namespace korvala::testing {

// The customer lists over a real legacy or core file with "Kasa Ayşe" signed in.
class CustomersTest : public ListContainerTest {
protected:
    void SetUp() override {
        ListContainerTest::SetUp();
        container_ = makeContainer(signedIn());
    }
    // The lock outlives a single test, so it is cleared here even if the test stopped before
    // lifting it. Left set, it would refuse writes in the tests that follow.
    void TearDown() override {
        DatabaseManager::setGlobalCutoffMaintenanceLock(nullptr);
        ListContainerTest::TearDown();
    }

    // Replaces the current user with a fixed one, which is why the expected audit rows carry
    // u-kasa/Kasa Ayşe.
    static std::vector<ProviderOverride> signedIn() {
        AuthUser user;
        user.id = QStringLiteral("u-kasa");
        user.name = QStringLiteral("Kasa Ayşe");
        std::vector<ProviderOverride> overrides;
        overrides.push_back(currentUserProvider.overrideWithValue(std::make_shared<const AuthUser>(user)));
        return overrides;
    }

    std::shared_ptr<ICustomerRepository> repository() { return container().read(customerRepositoryProvider); }
    CustomersController& page() { return *container().read(customersControllerProvider.notifier); }
    // On the core backend the escrow and warehouse tables are reached through the core's target
    // database, while the audit rows are read from db() on both backends.
    SqliteConnection& shopFile() { return isCore() ? *core_->targetDb() : db(); }

    // "<event> <entity id> <user id>/<user name> | <new value> | <notes>" of every audit row.
    QStringList auditRows() {
        QStringList rows;
        for (const SqliteRow& row : db().query(QStringLiteral(
                 "SELECT event_type, entity_id, user_id, user_name, new_value, notes FROM audit_events ORDER BY rowid"))) {
            // The arguments are filled in one pass, so a percent sign with a digit inside a note
            // stays as it is. A null new value becomes "-", which keeps it apart from an empty
            // one.
            rows << QStringLiteral("%1 %2 %3/%4 | %5 | %6")
                        .arg(row.text(QStringLiteral("event_type")).value_or(QString()),
                             row.text(QStringLiteral("entity_id")).value_or(QString()),
                             row.text(QStringLiteral("user_id")).value_or(QString()),
                             row.text(QStringLiteral("user_name")).value_or(QString()),
                             row.text(QStringLiteral("new_value")).value_or(QStringLiteral("-")),
                             row.text(QStringLiteral("notes")).value_or(QString()));
        }
        return rows;
    }

    // An escrow lot of the customer in a warehouse of its own, as the hazelnut intake stores it.
    void escrowLot(const QString& id, const QString& customerId, double remainingKg) {
        // OR IGNORE lets a test add several lots: the first call creates w1 and later ones reuse
        // it.
        shopFile().execute(QStringLiteral("INSERT OR IGNORE INTO warehouses (id, name, location, capacity_kg, "
                                          "current_stock_kg, average_rendiment, is_active, created_at, updated_at) "
                                          "VALUES ('w1', 'Silo', 'Giresun', 20000.0, 1500.0, 50.0, 1, "
                                          "'2025-09-01T09:00:00.000', '2025-09-01T09:00:00.000')"));
        // Only the remaining weight varies. It is not tied to the fixed net weight of 100 kg, so
        // tests may pass 500.0. The receipt number comes from the id, as in EM-l1 for l1.
        shopFile().execute(QStringLiteral("INSERT INTO customer_hazelnut_escrow (id, customer_id, warehouse_id, "
                                          "receipt_no, gross_kg, sack_count, tare_kg, net_kg, rendiment, remaining_kg, "
                                          "status, notes, created_by, created_at, updated_at) "
                                          "VALUES (?, ?, 'w1', ?, 124.0, 2, 24.0, 100.0, 52.5, ?, 'active', '', 'u-1', "
                                          "'2025-09-02T10:00:00.000', '2025-09-02T10:00:00.000')"),
                           {id, customerId, QStringLiteral("EM-") + id, remainingKg});
    }

    std::vector<QString> names(const std::vector<CustomerEntity>& customers) {
        std::vector<QString> result;
        for (const CustomerEntity& entity : customers) result.push_back(entity.name);
        return result;
    }
    // Delivers the events waiting in the Qt queue, which is how sync requests become countable.
    void flushQueued() { QCoreApplication::processEvents(); }
};

}  // namespace korvala::testing
