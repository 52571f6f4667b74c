#include <gtest/gtest.h>

#include "admin_centres_fixture.h"
#include "core_next/infrastructure/repositories/core_next_recovery_repository.h"
#include "domain/repositories/i_customer_repository.h"
#include "domain/repositories/i_order_repository.h"
#include "domain/repositories/i_product_repository.h"
#include "domain/repositories/order_entity.h"
#include "platform/errors.h"
#include "providers/customer_repository_providers.h"
#include "providers/order_repository_providers.h"
#include "providers/product_repository_providers.h"
#include "support/list_container_products.h"

namespace korvala::testing {
namespace {

class RecoveryControllerTest : public AdminCentresTest {
protected:
    void SetUp() override {
        AdminCentresTest::SetUp();
        AuthUser admin = frameUser(UserRole::admin);
        admin.id = QStringLiteral("u-admin");
        admin.name = QStringLiteral("Şule Yıldız");
        signIn(admin);
        const auto products = container().read(productRepositoryProvider);
        products->create(product(QStringLiteral("p-1"), QStringLiteral("Fındık İçi"), 250.0));
        products->create(product(QStringLiteral("p-2"), QStringLiteral("Çay"), 42.5));
        products->create(product(QStringLiteral("p-3"), QStringLiteral("Kahve"), 90.0));
        const auto customers = container().read(customerRepositoryProvider);
        customers->create(customer(QStringLiteral("c-1"), QStringLiteral("Ayşe Çınar"), QStringLiteral("05321234567")));
        customers->create(customer(QStringLiteral("c-2"), QStringLiteral("Ömer Kılıç")));
        OrderEntity order;
        order.id = QStringLiteral("o-1");
        order.customerId = QStringLiteral("c-1");
        order.orderDate = Timestamp::fromLocal(2026, 2, 20, 9);
        order.notes = QStringLiteral("Kapıya bırakın");
        order.items = {Json{{"product_id", "p-3"}, {"product_name", "Kahve"}, {"quantity", 2}, {"unit_price", 90.0},
                            {"total_price", 180.0}}};
        container().read(orderRepositoryProvider)->create(order);
    }

    QStringList ids(const std::vector<Json>& rows) {
        QStringList result;
        for (const Json& row : rows) result << QString::fromStdString(row.at("id").get<std::string>());
        return result;
    }
    // The trail's entries of the recovery centre.
    std::vector<AuditEvent> systemActions() {
        std::vector<AuditEvent> events = trail();
        std::erase_if(events, [](const AuditEvent& event) { return event.eventType != QStringLiteral("system_action"); });
        return events;
    }
};

TEST_P(RecoveryControllerTest, eachKindListsNewestDeletedFirstAndOnlyDeletedRows) {
    deletedAt(QStringLiteral("products"), QStringLiteral("p-1"), 9);
    deletedAt(QStringLiteral("products"), QStringLiteral("p-2"), 14);
    deletedAt(QStringLiteral("customers"), QStringLiteral("c-2"), 10);
    deletedAt(QStringLiteral("orders"), QStringLiteral("o-1"), 11);
    RecoveryController controller = recovery();
    EXPECT_EQ(ids(controller.getDeletedItems(QStringLiteral("product"))), (QStringList{"p-2", "p-1"}));
    EXPECT_EQ(ids(controller.getDeletedItems(QStringLiteral("customer"))), (QStringList{"c-2"}));
    EXPECT_EQ(ids(controller.getDeletedItems(QStringLiteral("order"))), (QStringList{"o-1"}));

    // The cards read alike on both engines.
    const std::vector<Json> products = controller.getDeletedItems(QStringLiteral("product"));
    const RecoveryRowText tea = recoveryRowText(QStringLiteral("product"), products.front());
    EXPECT_EQ(tea.name, QStringLiteral("Çay"));
    EXPECT_EQ(tea.subtitle, QStringLiteral("Kategori: Genel • Fiyat: ₺42,50"));
    EXPECT_EQ(tea.deletedAt, QStringLiteral("01.03.26 14:00"));
    const RecoveryRowText order =
        recoveryRowText(QStringLiteral("order"), controller.getDeletedItems(QStringLiteral("order")).front());
    EXPECT_EQ(order.subtitle, QStringLiteral("Durum: created • Not: Kapıya bırakın"));

    EXPECT_THROW(
        {
            try {
                controller.getDeletedItems(QStringLiteral("invoice"));
            } catch (const ArgumentError& error) {
                EXPECT_EQ(error.message(), QStringLiteral("Bilinmeyen varlık tipi"));
                throw;
            }
        },
        ArgumentError);
    EXPECT_THROW(controller.restoreItem(QStringLiteral("p-1"), QStringLiteral("x"), QStringLiteral("invoice")), ArgumentError);
    EXPECT_TRUE(reloaded_.empty());
}

TEST_P(RecoveryControllerTest, aRestoredProductIsSoldAgainWithOneQueuedChangeAuditedAndRefreshed) {
    container().read(productRepositoryProvider)->remove(QStringLiteral("p-1"));
    ASSERT_FALSE(container().read(productRepositoryProvider)->findById(QStringLiteral("p-1")));
    const int upserts = queued(QStringLiteral("p-1"), QStringLiteral("UPSERT"));
    const int requests = syncRequests();

    recovery().restoreItem(QStringLiteral("p-1"), QStringLiteral("Fındık İçi"), QStringLiteral("product"));

    const auto revived = container().read(productRepositoryProvider)->findById(QStringLiteral("p-1"));
    ASSERT_TRUE(revived);
    EXPECT_EQ(revived->name, QStringLiteral("Fındık İçi"));
    EXPECT_DOUBLE_EQ(revived->price, 250.0);
    EXPECT_EQ(queued(QStringLiteral("p-1"), QStringLiteral("UPSERT")), upserts + 1);
    EXPECT_TRUE(recovery().getDeletedItems(QStringLiteral("product")).empty());
    EXPECT_EQ(syncRequests(), requests + 1);
    EXPECT_EQ(QStringList(reloaded_.begin(), reloaded_.end()), RecoveryController::refreshedProviders(QStringLiteral("product")));
    EXPECT_EQ(reloaded_.back(), QStringLiteral("dashboardProvider"));
    const std::vector<AuditEvent> actions = systemActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions.front().notes, QStringLiteral("Sistem İşlemi (entity_restored): Tur: product, ID: p-1, Name: Fındık İçi"));
    EXPECT_EQ(actions.front().userId, QStringLiteral("u-admin"));
    EXPECT_EQ(actions.front().userName, QStringLiteral("Şule Yıldız"));
}

TEST_P(RecoveryControllerTest, purgeRemovesRowAndItemsAndQueuesOneDelete) {
    container().read(orderRepositoryProvider)->remove(QStringLiteral("o-1"));
    const int deletes = queued(QStringLiteral("o-1"), QStringLiteral("DELETE"));
    recovery().purgeItem(QStringLiteral("o-1"), QStringLiteral("Sipariş: o-1"), QStringLiteral("order"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE id = 'o-1'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = 'o-1'")), 0);
    // The legacy outbox keeps one pending change per record; the core queues each.
    EXPECT_EQ(queued(QStringLiteral("o-1"), QStringLiteral("DELETE")), isCore() ? deletes + 1 : 1);
    EXPECT_EQ(systemActions().back().notes,
              QStringLiteral("Sistem İşlemi (entity_purged): Tur: order, ID: o-1, Name: Sipariş: o-1"));
    EXPECT_EQ(QStringList(reloaded_.begin(), reloaded_.end()), RecoveryController::refreshedProviders(QStringLiteral("order")));

    // A customer comes back and goes for good the same way.
    container().read(customerRepositoryProvider)->remove(QStringLiteral("c-2"));
    recovery().restoreItem(QStringLiteral("c-2"), QStringLiteral("Ömer Kılıç"), QStringLiteral("customer"));
    EXPECT_TRUE(container().read(customerRepositoryProvider)->exists(QStringLiteral("c-2")));
    container().read(customerRepositoryProvider)->remove(QStringLiteral("c-2"));
    const int customerDeletes = queued(QStringLiteral("c-2"), QStringLiteral("DELETE"));
    recovery().purgeItem(QStringLiteral("c-2"), QStringLiteral("Ömer Kılıç"), QStringLiteral("customer"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = 'c-2'")), 0);
    EXPECT_EQ(queued(QStringLiteral("c-2"), QStringLiteral("DELETE")), isCore() ? customerDeletes + 1 : 1);
    EXPECT_EQ(systemActions().size(), 3u);
}

TEST_P(RecoveryControllerTest, aRefusedChangeWritesNoAuditRefreshesNothingAndAsksNoSync) {
    const int requests = syncRequests();
    RecoveryController controller = recovery();
    // A live row: a stale screen must never revive or wipe it.
    EXPECT_THROW(controller.purgeItem(QStringLiteral("p-2"), QStringLiteral("Çay"), QStringLiteral("product")), StateError);
    EXPECT_THROW(controller.restoreItem(QStringLiteral("nope"), QStringLiteral("?"), QStringLiteral("customer")), StateError);
    // A product still on an order stays, and so does its order's item.
    container().read(productRepositoryProvider)->remove(QStringLiteral("p-3"));
    EXPECT_THROW(controller.purgeItem(QStringLiteral("p-3"), QStringLiteral("Kahve"), QStringLiteral("product")), StateError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p-3'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p-2'")), 1);
    EXPECT_TRUE(systemActions().empty());
    EXPECT_TRUE(reloaded_.empty());
    EXPECT_EQ(syncRequests(), requests);
}

TEST_P(RecoveryControllerTest, deletedSalesAreKeptOnlyByTheLegacyFile) {
    RecoveryController controller = recovery();
    if (isCore()) {
        EXPECT_FALSE(controller.keepsDeleted(QStringLiteral("sale")));
        EXPECT_TRUE(controller.keepsDeleted(QStringLiteral("product")));
        EXPECT_TRUE(controller.getDeletedItems(QStringLiteral("sale")).empty());
        try {
            controller.restoreItem(QStringLiteral("s-1"), QStringLiteral("Satış: s-1"), QStringLiteral("sale"));
            ADD_FAILURE() << "a sale restored on the core";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), CoreNextRecoveryRepository::kNoDeletedSalesText);
        }
        EXPECT_TRUE(systemActions().empty());
        return;
    }
    // A sale of 100 on credit to c-1 whose ledger row went with it.
    sql(QStringLiteral("INSERT INTO sales (id, customer_id, total_amount, payment_method, created_at, updated_at) "
                       "VALUES ('s-1', 'c-1', 100, 'veresiye', 'x', 'x')"));
    sql(QStringLiteral("INSERT INTO financial_transactions (id, type, customer_id, amount, debt_amount, reference_id, "
                       "created_at) VALUES ('ft-1', 'sale', 'c-1', 100, 100, 's-1', 'x')"));
    sql(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1, deleted_at = '2026-03-01' WHERE id = 'ft-1'"));
    deletedAt(QStringLiteral("sales"), QStringLiteral("s-1"), 12);
    const RecoveryRowText card = recoveryRowText(QStringLiteral("sale"), controller.getDeletedItems(QStringLiteral("sale")).front());
    EXPECT_EQ(card.name, QStringLiteral("Satış: s-1"));
    EXPECT_EQ(card.subtitle, QStringLiteral("Tutar: ₺100,00 • Yöntem: veresiye"));

    controller.restoreItem(QStringLiteral("s-1"), card.name, QStringLiteral("sale"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM financial_transactions WHERE reference_id = 's-1' AND is_deleted = 0")), 1);
    EXPECT_EQ(queued(QStringLiteral("s-1"), QStringLiteral("UPSERT")), 1);
    EXPECT_EQ(queued(QStringLiteral("ft-1"), QStringLiteral("UPSERT")), 1);
    const QStringList names(reloaded_.begin(), reloaded_.end());
    EXPECT_TRUE(names.contains(QStringLiteral("salesHistoryControllerProvider")));
    EXPECT_TRUE(names.contains(QStringLiteral("customerBalanceSummaryProvider")));
    EXPECT_EQ(systemActions().size(), 1u);
    EXPECT_TRUE(systemActions().front().notes->contains(QStringLiteral("Tur: sale, ID: s-1")));
    EXPECT_EQ(syncRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RecoveryControllerTest, ::testing::Values(ListBackend::legacy, ListBackend::core),
                         listBackendName);

TEST(RecoveryRowTextTest, missingColumnsReadAsStandIns) {
    struct Case {
        const char* kind;
        Json row;
        const char* name;
        const char* subtitle;
    };
    const std::vector<Case> cases{
        {"product", Json::object(), "Bilinmeyen Ürün", "Kategori: - • Fiyat: ₺0,00"},
        {"product", Json{{"name", "Fındık"}, {"category", "Kuruyemiş"}, {"price", 12.5}}, "Fındık",
         "Kategori: Kuruyemiş • Fiyat: ₺12,50"},
        {"customer", Json{{"name", nullptr}, {"balance", -20.5}}, "Bilinmeyen Müşteri", "Tel: - • Bakiye: -₺20,50"},
        {"sale", Json{{"id", 42}}, "Satış: 42", "Tutar: ₺0,00 • Yöntem: -"},
        {"order", Json{{"id", "o-9"}, {"status", "ready"}, {"notes", ""}}, "Sipariş: o-9", "Durum: ready "},
        {"order", Json::object(), "Sipariş: -", "Durum: - "},
        {"invoice", Json{{"name", "x"}}, "Varlık", ""},
    };
    for (const Case& c : cases) {
        const RecoveryRowText text = recoveryRowText(QString::fromLatin1(c.kind), c.row);
        EXPECT_EQ(text.name, QString::fromUtf8(c.name)) << c.kind << " " << c.row.dump();
        EXPECT_EQ(text.subtitle, QString::fromUtf8(c.subtitle)) << c.kind << " " << c.row.dump();
        EXPECT_TRUE(text.deletedAt.isEmpty());
    }
    EXPECT_TRUE(recoveryRowText(QStringLiteral("product"), Json{{"deleted_at", "yok"}}).deletedAt.isEmpty());
}

}  // namespace
}  // namespace korvala::testing
