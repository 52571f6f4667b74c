/*
 * Checks how a refund made on another device is written into the local database.
 * CoreRefundProjection::persist stores the refund from its lines and payload, and
 * applyRemoteRefundTransaction handles a whole synchronised transaction, including stock and the
 * record that it was applied. Calls run inside a database transaction, and several are repeated to
 * show that a second delivery changes nothing. Payload amounts are in lira, while the database
 * holds cents.
 */
#include <functional>

#include "core_next/domain/use_cases/core_checkout_use_case.h"
#include "core_next/domain/use_cases/core_refund_use_case.h"
#include "core_next/infrastructure/sales/core_refund_projection.h"
#include "platform/json.h"
#include "sales_test_support.h"

namespace korvala::testing {
namespace {

class CoreRefundProjectionTest : public CoreSalesTest {
protected:
    void SetUp() override {
        CoreSalesTest::SetUp();
        seed(db());
    }

    // Static and given a connection, so that a second device's database can get the same products
    // as the fixture's own.
    static void seed(SqliteConnection& connection) {
        connection.execute(QStringLiteral("INSERT INTO products (id, barcode, name, price_cents, unit, sale_type, stock_quantity, updated_at) "
                                          "VALUES ('A', 'A', 'Ürün A', 1000, 'piece', 'piece', 10, 0), "
                                          "('NUT', 'NUT', 'Fındık', 5000, 'kg', 'weighed', 20, 0)"));
    }

    // Sells three pieces of A for cash with predictable ids, on any core file.
    static QString sellThree(std::shared_ptr<CoreAppDatabase> database, std::shared_ptr<UuidSource> uuids, const Clock& clock) {
        CheckoutRequest request;
        const auto product = core_next::ProductEntity::fromMap(
            *database->targetDb()->queryOne(QStringLiteral("SELECT * FROM products WHERE id = 'A'")));
        request.cart.items = {{product, 3, product.price, MoneyCents::zero, false}};
        request.cart.paymentSplits = {{PaymentType::cash, MoneyCents(3000), {}}};
        request.receiptNo = QStringLiteral("P");
        request.actor = actorWith(AppRole::manager);
        return CoreCheckoutUseCase(database, uuids, clock).execute(request).id;
    }

    // A minimal payload that persist accepts, provided that the amount equals the sum of the line
    // subtotals.
    Json payload(const QString& saleId, double amount) {
        return Json{{"sale_id", toStd(saleId)}, {"amount", amount}, {"refund_method", "cash"},
                    {"created_at", "2026-03-14T11:00:00"}, {"reason", "Sync"}};
    }

    // The catch sits outside the transaction, so an error passes through it before its message is
    // returned. Success gives an empty string.
    QString errorOf(const std::function<void()>& action) {
        try {
            database_->transaction([&](SqliteConnection&) { action(); });
        } catch (const AppError& error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(CoreRefundProjectionTest, ARefundOfAnotherDeviceCountsAsAnEarlierRefundHere) {
    auto deviceA = CoreAppDatabase::open(file(QStringLiteral("device_a.db")));
    seed(*deviceA->targetDb());
    auto idsA = std::make_shared<SequenceUuidSource>();
    const QString saleOnA = sellThree(deviceA, idsA, clock_);
    const QString saleHere = sellThree(database_, uuids_, clock_);
    // The rest of the test makes sense only if both devices know the sale under one id, so stop
    // here if they differ.
    ASSERT_EQ(saleOnA, saleHere) << "both devices hold the same sale";

    RefundRequest refund;
    refund.saleId = saleOnA;
    refund.items = {{QStringLiteral("A"), 1, std::nullopt}};
    refund.actor = actorWith(AppRole::manager);
    CoreRefundUseCase(deviceA, idsA, clock_).execute(refund);
    const auto pushed = deviceA->targetDb()->queryOne(QStringLiteral("SELECT * FROM sync_events WHERE event_id LIKE 'mut-ref-fin-%'"));
    const QString transactionId = pushed->textOr(QStringLiteral("entity_id"));
    // Drops the seven characters of "tx-ref-" to get the refund's own id; the revision-zero test
    // below uses the same form, where tx-ref-R9 becomes R9.
    const QString refundId = transactionId.mid(7);

    // Kept as a lambda so that exactly the same delivery can be made twice.
    const auto apply = [&] {
        database_->transaction([&](SqliteConnection& tx) {
            CoreRefundProjection::applyRemoteRefundTransaction(tx, 1'700'000'000'000, QStringLiteral("device-a"), 1'700'000'100'000,
                                                               parseJson(pushed->textOr(QStringLiteral("payload_json"))), 5,
                                                               transactionId);
        });
    };
    apply();
    const auto projected = db().queryOne(QStringLiteral("SELECT * FROM sales WHERE id = ?"), {refundId});
    ASSERT_TRUE(projected);
    EXPECT_EQ(projected->textOr(QStringLiteral("receipt_no")), QStringLiteral("REF-P-") + refundId);
    EXPECT_EQ(projected->textOr(QStringLiteral("idempotency_key")), QStringLiteral("remote-refund-") + refundId);
    EXPECT_EQ(projected->int64Or(QStringLiteral("total_cents"), 0), -1000);
    // 10 pieces minus 3 sold plus 1 returned on the other device gives 8.
    EXPECT_DOUBLE_EQ(product(QStringLiteral("A")).stockQuantity.value(), 8.0);
    const QStringList afterFirst = dumpAll();
    apply();
    EXPECT_EQ(dumpAll(), afterFirst) << "a second delivery does nothing";

    RefundRequest rest;
    // No items are named, which asks for everything still refundable.
    rest.saleId = saleHere;
    rest.actor = actorWith(AppRole::manager);
    // The sequence in uuids_ runs in step with device A's, so it could hand out ids that A's
    // refund has already brought into this database. Random ids avoid that clash.
    CoreRefundUseCase(database_, std::make_shared<RandomUuidSource>(), clock_).execute(rest);
    // Two of the three pieces remain, so the total is -2000; if the remote refund were ignored it
    // would be -3000. The receipt suffix 2 counts it as the second refund of sale P.
    EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT total_cents FROM sales WHERE receipt_no = 'REF-P-2'")), -2000);
}

TEST_F(CoreRefundProjectionTest, PersistIsIdempotentAndPlacesAMissingSource) {
    const std::vector<Json> lines = {Json{{"product_id", "A"}, {"quantity", 2}, {"subtotal", 20.0}}};
    database_->transaction([&](SqliteConnection& tx) {
        CoreRefundProjection::persist(tx, QStringLiteral("R1"), lines, payload(QStringLiteral("S-GONE"), 20.0));
        CoreRefundProjection::persist(tx, QStringLiteral("R1"), lines, payload(QStringLiteral("S-GONE"), 20.0));
    });
    const auto placeholder = db().queryOne(QStringLiteral("SELECT * FROM sales WHERE id = 'S-GONE'"));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->textOr(QStringLiteral("receipt_no")), QStringLiteral("SYNC-REF-ORIG-S-GONE"));
    EXPECT_EQ(placeholder->textOr(QStringLiteral("idempotency_key")), QStringLiteral("synth-orig-S-GONE"));
    EXPECT_EQ(placeholder->int64Or(QStringLiteral("total_cents"), 0), 2000);
    // Both calls used the id R1, yet only one refund row may exist.
    EXPECT_EQ(*db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sales WHERE status = 'REFUND'")), 1);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT event_type FROM audit_events")), QStringLiteral("REFUND_IMPORTED"));
    // The same id with another amount is a conflict, not a replay. The lines still add up to 20
    // against 30, so the conflict must also be reported ahead of the mismatch in totals.
    EXPECT_EQ(errorOf([&] {
                  CoreRefundProjection::persist(db(), QStringLiteral("R1"), lines, payload(QStringLiteral("S-GONE"), 30.0));
              }),
              QStringLiteral("refund_payload_conflict"));
}

TEST_F(CoreRefundProjectionTest, RefusesPayloadsItCannotRead) {
    const QString sale = sellThree(database_, uuids_, clock_);
    const Json line = Json{{"product_id", "A"}, {"quantity", 1}, {"subtotal", 10.0}};
    // Copies the valid payload and changes one key, or removes the key when the value is null.
    // Each case then has a single fault that explains its error.
    const auto with = [&](const char* key, Json value) {
        Json p = payload(sale, 10.0);
        if (value.is_null()) p.erase(key);
        else p[key] = value;
        return p;
    };
    struct Case {
        const char* name;
        Json payload;
        Json line;
        QString error;
    };
    // Most cases break the payload and keep the good line; the last two keep the payload and break
    // the line. A subtotal of 9 against an amount of 10 is refused instead of being adjusted.
    const std::vector<Case> cases = {
        {"pending", with("status", "pending"), line, QStringLiteral("invalid_refund")},
        {"havale", with("refund_method", "havale"), line, QStringLiteral("unsupported_refund_payment_distribution")},
        {"no time", with("created_at", nullptr), line, QStringLiteral("refund_timestamp_required")},
        {"amount text", with("amount", "on lira"), line, QStringLiteral("invalid_refund_number")},
        {"zero quantity", payload(sale, 10.0), Json{{"product_id", "A"}, {"quantity", 0}, {"subtotal", 10.0}},
         QStringLiteral("invalid_refund_quantity")},
        {"lines short", payload(sale, 10.0), Json{{"product_id", "A"}, {"quantity", 1}, {"subtotal", 9.0}},
         QStringLiteral("refund_total_mismatch")},
    };
    const QStringList before = dumpAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { CoreRefundProjection::persist(db(), QStringLiteral("RX"), {c.line}, c.payload); }), c.error);
    }
    // Compared after the whole loop, so one check covers what every refused case might have
    // written.
    EXPECT_EQ(dumpAll(), before);
    // The same line and sale are accepted once the payment word is known: kart is stored as
    // creditCard, while havale was refused above.
    database_->transaction([&](SqliteConnection& tx) {
        CoreRefundProjection::persist(tx, QStringLiteral("RK"), {line}, with("refund_method", "kart"));
    });
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT payment_type FROM sale_payments WHERE sale_id = 'RK'")), QStringLiteral("creditCard"));
}

TEST_F(CoreRefundProjectionTest, WeighedQuantitiesAreStoredInGrams) {
    struct Case {
        const char* name;
        Json line;
        std::int64_t stored;
    };
    // Without a unit the quantity of a weighed product counts as kilograms, so 1.5 becomes 1500;
    // with the unit g the 1500 is stored unchanged. Both are worth 1.5 × 50 = 75 lira, which
    // matches the payload amount.
    const std::vector<Case> cases = {
        {"kilograms", Json{{"product_id", "NUT"}, {"quantity", 1.5}, {"subtotal", 75.0}}, 1500},
        {"grams", Json{{"product_id", "NUT"}, {"quantity", 1500}, {"quantity_unit", "g"}, {"subtotal", 75.0}}, 1500},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own refund id, because a second persist under the same id is treated
        // as a repeat or a conflict.
        const QString id = QStringLiteral("W%1").arg(++index);
        database_->transaction([&](SqliteConnection& tx) {
            CoreRefundProjection::persist(tx, id, {c.line}, payload(QStringLiteral("S-W") + id, 75.0));
        });
        EXPECT_EQ(db().queryInt64(QStringLiteral("SELECT quantity FROM sale_items WHERE sale_id = ?"), {id}), c.stored);
    }
}

TEST_F(CoreRefundProjectionTest, RevisionZeroWritesTheRefundButLeavesStock) {
    const QString sale = sellThree(database_, uuids_, clock_);
    // This payload uses reference_id and payment_method in place of sale_id and refund_method,
    // carries its lines inside, and has no created_at, which persist on its own refuses.
    const Json remote = Json{{"reference_id", toStd(sale)}, {"amount", 10.0}, {"payment_method", "card"},
                             {"items", Json::array({{{"product_id", "A"}, {"quantity", 1}, {"subtotal", 10.0}}})}};
    database_->transaction([&](SqliteConnection& tx) {
        // The 0 before the transaction id is the revision; the two-device test passes 5 there and
        // does expect stock to change.
        CoreRefundProjection::applyRemoteRefundTransaction(tx, 1'700'000'000'000, QStringLiteral("other"), 1'700'000'000'500,
                                                           remote, 0, QStringLiteral("tx-ref-R9"));
    });
    // Still 10 - 3 = 7, so the returned piece was not added back.
    EXPECT_DOUBLE_EQ(product(QStringLiteral("A")).stockQuantity.value(), 7.0);
    EXPECT_EQ(db().queryText(QStringLiteral("SELECT payment_type FROM sale_payments WHERE sale_id = 'R9'")), QStringLiteral("creditCard"));
    // The refund is recorded as applied even though the stock was left alone.
    EXPECT_EQ(*db().queryInt64(QStringLiteral("SELECT COUNT(*) FROM sync_applied_events WHERE id = 'refund:R9'")), 1);
}

}  // namespace
}  // namespace korvala::testing
