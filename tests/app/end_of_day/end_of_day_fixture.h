/*
 * Builds one shop database per test, in the legacy or the core schema as the test parameter says,
 * and puts an EndOfDayRepository over it. Tests write rows with SQL through shop() and read the
 * day's figures through repository(), both on the same file. The objects stand in layers,
 * repository on gateway on connection, so SetUp builds them upwards while TearDown and reopen()
 * release them downwards. Helpers take amounts in cents, and the legacy inserts divide them by
 * 100.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/core_next/core_database_test_support.h"
#include "app/infrastructure/database/legacy_db_fixture.h"
#include "core_next/infrastructure/database/core_app_database.h"
#include "domain/events/event_publisher.h"
#include "infrastructure/database/db_gateway_impl.h"
#include "infrastructure/repositories/end_of_day_repository.h"
#include "platform/json.h"
#include "platform/shared_preferences.h"
#include "platform/timestamp.h"

namespace korvala::testing {

enum class ShopFile { legacy, core };
inline const char* nameOf(ShopFile file) { return file == ShopFile::legacy ? "legacy" : "core"; }

// One shop day (10 March 2025, Istanbul) on a real legacy file or a real core file, written row
// by row with SQL in either schema's own columns: lira REAL and text times, or kuruş and any form.
class EndOfDayTest : public LegacyDbTest, public ::testing::WithParamInterface<ShopFile> {
public:
    // The base runs first because the folder, the file names and the legacy manager come from it.
    // The customer is added last, when shop() has a connection to write to.
    void SetUp() override {
        LegacyDbTest::SetUp();
        if (core()) {
            const QString root = path();
            // This is a static setting that outlasts the fixture object, so TearDown has to put
            // the defaults back. The lambdas hold their own copy of the root because they are
            // called after this block has ended.
            CoreAppDatabase::setFolders({[root] { return root + QStringLiteral("/sqlite"); },
                                         [root] { return root + QStringLiteral("/support"); }});
            coreDb_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
            gateway_ = std::make_unique<DbGatewayImpl>(*coreDb_->targetDb(), events_);
        } else {
            gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
        }
        repository_ = std::make_unique<EndOfDayRepository>(*gateway_);
        addCustomer(QStringLiteral("cus-1"), QStringLiteral("Ayşe Yılmaz"));
    }
    // Users go before what they use: the repository before the gateway, the gateway before the
    // connection. The base comes last, after the core file has been closed.
    void TearDown() override {
        repository_.reset();
        preferences_.reset();
        gateway_.reset();
        coreDb_.reset();
        if (core()) {
            CoreAppDatabase::closeAllActiveConnections();
            CoreAppDatabase::setFolders(CoreDatabaseFolders::platformDefaults());
        }
        LegacyDbTest::TearDown();
    }

    bool core() const { return GetParam() == ShopFile::core; }
    // This computer as a real preferences file holds it (`values` its keys), the repository
    // rebuilt over it and over `clock_`.
    void useComputer(const Json& values = Json::object()) {
        // The file is cleared before the update, so the keys of an earlier call in the same test
        // do not remain. A failed ASSERT leaves only this function, and the test then goes on with
        // the repository it had before.
        preferences_ = std::make_shared<SharedPreferences>(file(QStringLiteral("shared_preferences.json")));
        ASSERT_TRUE(preferences_->clear());
        ASSERT_TRUE(preferences_->update(values));
        repository_ = std::make_unique<EndOfDayRepository>(*gateway_, preferences_, clock_);
    }
    // On the core file the connection comes from coreDb_, which reopen() replaces, so call this
    // again after a reopen instead of keeping the reference.
    SqliteConnection& shop() { return core() ? *coreDb_->targetDb() : db(); }
    // The file closed and opened again, through its open steps, with a new repository.
    void reopen() {
        // The new repository gets neither preferences nor clock, so a test that needs them must
        // call useComputer() again after reopening.
        repository_.reset();
        gateway_.reset();
        if (core()) {
            coreDb_.reset();
            // Our own handle is dropped first, then the remaining active connections, so that the
            // next open starts afresh and does not share a live connection.
            CoreAppDatabase::closeAllActiveConnections();
            coreDb_ = CoreAppDatabase::open(file(QStringLiteral("core.db")));
            gateway_ = std::make_unique<DbGatewayImpl>(*coreDb_->targetDb(), events_);
        } else {
            manager_.reset();
            manager_ = makeManager();
            gateway_ = std::make_unique<DbGatewayImpl>(*manager_, events_);
        }
        repository_ = std::make_unique<EndOfDayRepository>(*gateway_);
    }
    EndOfDayRepository& repository() { return *repository_; }

    static constexpr const char* kDay = "2025-03-10";
    // The three forms of one local moment of the day.
    enum class Form { millis, utcText, localText };
    // 10 March 09:00 local is 06:00Z: utcText holds the 06:00 reading, localText the 09:00 one,
    // and millis the instant itself. The last return is for a value outside the enum.
    static SqliteValue at(Timestamp time, Form form) {
        switch (form) {
            case Form::millis: return time.epochMilliseconds();
            case Form::utcText: return time.toUtcIso();
            case Form::localText: return time.toLocalIso();
        }
        return {};
    }
    // Month and year are fixed to those of kDay, so local(10, h) lies on the tested day, local(9,
    // h) the day before.
    static Timestamp local(int day, int hour, int minute = 0) { return Timestamp::fromLocal(2025, 3, day, hour, minute); }

    void addCustomer(const QString& id, const QString& name) {
        if (core()) {
            shop().execute(QStringLiteral("INSERT INTO customers (id, name, updated_at) VALUES (?, ?, 0)"), {id, name});
        } else {
            shop().execute(QStringLiteral("INSERT INTO customers (id, name, created_at, updated_at) VALUES (?, ?, "
                                          "'2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
                           {id, name});
        }
    }

    // A sale for either schema. Method, metadata and deleted reach only the legacy insert,
    // debtCents only the core one. The setters return a reference to the same object, so a chain
    // on sale() is good until the end of the full expression and must not be kept by reference.
    struct Sale {
        QString id;
        std::int64_t totalCents = 0;
        std::int64_t paidCents = 0;
        QString method = QStringLiteral("cash");  // legacy
        SqliteValue createdAt;
        QString status = QStringLiteral("completed");
        QString receipt;
        SqliteValue debtCents = std::monostate{};   // core; NULL: total − paid
        QString metadata;                           // legacy breakdown on its 'sale' ledger row
        bool deleted = false;
        SqliteValue customer = std::monostate{};
        std::int64_t discountCents = 0;

        Sale& withMethod(const char* text) { method = QString::fromUtf8(text); return *this; }
        Sale& withStatus(const char* text) { status = QString::fromUtf8(text); return *this; }
        Sale& withReceipt(const char* text) { receipt = QString::fromUtf8(text); return *this; }
        Sale& withDebt(std::int64_t cents) { debtCents = cents; return *this; }
        Sale& withMetadata(const QString& text) { metadata = text; return *this; }
        Sale& withDiscount(std::int64_t cents) { discountCents = cents; return *this; }
        Sale& at(SqliteValue time) { createdAt = std::move(time); return *this; }
        Sale& deletedRow() { deleted = true; return *this; }
    };
    // Paid is 0 unless given, so on the core file a refund such as sale("r1", -3000) would store a
    // debt of -3000 without withDebt(0).
    static Sale sale(const QString& id, std::int64_t totalCents, std::int64_t paidCents = 0) {
        Sale s;
        s.id = id;
        s.totalCents = totalCents;
        s.paidCents = paidCents;
        return s;
    }
    void addSale(const Sale& sale) {
        // Sale s1 gets receipt R-s1 by default, which keeps it apart from the REF- receipts that
        // count as refunds.
        const QString receipt = sale.receipt.isEmpty() ? QStringLiteral("R-") + sale.id : sale.receipt;
        if (core()) {
            // The core row has no payment method: a test adds that with addPayment(). The subtotal
            // is bound to the same value as the total, whatever the discount.
            shop().execute(QStringLiteral("INSERT INTO sales (id, receipt_no, customer_id, subtotal_cents, discount_cents, "
                                          "total_cents, paid_cents, debt_cents, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {sale.id, receipt, sale.customer, sale.totalCents, sale.discountCents, sale.totalCents,
                            sale.paidCents, isNull(sale.debtCents) ? SqliteValue(sale.totalCents - sale.paidCents) : sale.debtCents,
                            sale.status, sale.createdAt});
            return;
        }
        // 14990 cents is stored as 149.9 here.
        shop().execute(QStringLiteral("INSERT INTO sales (id, customer_id, receipt_no, total_amount, paid_amount, payment_method, "
                                      "status, created_at, updated_at, is_deleted, discount_amount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {sale.id, sale.customer, receipt, sale.totalCents / 100.0, sale.paidCents / 100.0, sale.method,
                        sale.status, sale.createdAt, sale.createdAt, sale.deleted ? 1 : 0, sale.discountCents / 100.0});
        if (!sale.metadata.isEmpty()) {
            shop().execute(QStringLiteral("INSERT INTO financial_transactions (id, type, amount, paid_amount, reference_id, "
                                          "metadata, payment_method, created_at) VALUES (?, 'sale', ?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("ft-") + sale.id, sale.totalCents / 100.0, sale.paidCents / 100.0, sale.id,
                            sale.metadata, sale.method, sale.createdAt});
        }
    }
    // The counter is static and runs on across tests, so ids do not repeat within a file. Money
    // handed back is passed as negative cents. The payment's own time is 0, so it is the sale's
    // time that places it on a day.
    void addPayment(const QString& saleId, const QString& type, std::int64_t cents) {
        static int next = 0;
        shop().execute(QStringLiteral("INSERT INTO sale_payments (id, sale_id, payment_type, amount_cents, created_at) "
                                      "VALUES (?, ?, ?, ?, 0)"),
                       {QStringLiteral("pay-%1").arg(++next), saleId, type, cents});
    }

    // Members are destroyed in reverse order, so even without TearDown the repository would go
    // before the gateway, and the gateway before the connection and the publisher.
    EventPublisher events_;
    // 20:00 on kDay, an evening moment after the rows the tests write for that day.
    ManualClock clock_{Timestamp::fromLocal(2025, 3, 10, 20)};
    std::shared_ptr<SharedPreferences> preferences_;
    std::shared_ptr<CoreAppDatabase> coreDb_;
    std::unique_ptr<DbGatewayImpl> gateway_;
    std::unique_ptr<EndOfDayRepository> repository_;
};

}  // namespace korvala::testing
