#include <gtest/gtest.h>

#include "collections_fixture.h"
#include "providers/customer_repository_providers.h"

namespace korvala::testing {
namespace {

using Limits = CollectionsTest;

QString refusalOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

const QString kNoDebt = QStringLiteral("Müşterinin açık borcu bulunmamaktadır. Alacak kaydı oluşturulamaz.");

// On both sides of each limit: the debt itself and one kuruş past it pass, two kuruş do not;
// a balance that is no debt refuses any collection. A card would be charged for none of the
// refused ones.
TEST_P(Limits, TheDebtToleranceHoldsOnBothSides) {
    struct Case {
        const char* name;
        double balance;
        std::int64_t amountCents;
        QString refusal;
    };
    const Case cases[] = {
        {"the whole debt", -100.0, 10000, {}},
        {"one kuruş past", -100.0, 10001, {}},
        {"two kuruş past", -100.0, 10002, QStringLiteral("Tahsilat tutarı (₺100.02) mevcut borcu (₺100.00) aşamaz.")},
        {"a debt of one kuruş, two paid", -0.01, 2, {}},
        {"a debt of one kuruş, three paid", -0.01, 3, QStringLiteral("Tahsilat tutarı (₺0.03) mevcut borcu (₺0.01) aşamaz.")},
        {"no balance", 0.0, 100, kNoDebt},
        {"a credit", 50.0, 100, kNoDebt},
        {"less than a kuruş owed", -0.009, 1, kNoDebt},
    };
    start(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set straight on the legacy file, which keeps a balance as it is; the core file follows
        // its ledger in whole kuruş.
        const bool isSetDirectly = c.balance > -0.01 && c.balance != 0.0;
        if (isCore() && isSetDirectly) continue;
        const QString id = QStringLiteral("L-") + QString::number(&c - cases);
        container().read(customerRepositoryProvider)->create(customer(id, QStringLiteral("Ümit Işık")));
        if (isSetDirectly) {
            db().execute(QStringLiteral("UPDATE customers SET balance = ? WHERE id = ?"), {c.balance, id});
        } else if (c.balance < 0) {
            addDebt(std::llround(-c.balance * 100), id);
        }
        const int salesBefore = terminalSales();
        const QString refusal = refusalOf([&] {
            runTask(collections().submitCollection(id, QStringLiteral("card"), std::nullopt, MoneyCents(c.amountCents), {}));
        });
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(terminalSales() - salesBefore, c.refusal.isEmpty() ? 1 : 0);
        EXPECT_EQ(ledger(QStringLiteral("collection"), id).size(), c.refusal.isEmpty() ? 1u : 0u);
    }
}

// A manual debt must be above zero; a blank note is audited with the customer's name and
// leaves no note on the row.
TEST_P(Limits, AManualDebtIsAboveZeroAndABlankNoteNamesTheCustomer) {
    start(false);
    seedDebtor(0);
    const QString id = QString::fromLatin1(kCustomer);
    for (const std::int64_t cents : {std::int64_t{0}, std::int64_t{-500}}) {
        EXPECT_EQ(refusalOf([&] {
                      runTask(container().read(customersControllerProvider.notifier)
                                  ->recordManualDebt(id, QStringLiteral("x"), MoneyCents(cents)));
                  }),
                  QStringLiteral("Borç tutarı sıfırdan büyük olmalıdır."));
    }
    EXPECT_TRUE(ledger(QStringLiteral("manual_debt")).empty());

    runTask(container().read(customersControllerProvider.notifier)->recordManualDebt(id, QStringLiteral("  "), MoneyCents(12345)));
    const std::vector<FinancialTransactionEntity> rows = ledger(QStringLiteral("manual_debt"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].debtAmount, 123.45);
    EXPECT_FALSE(rows[0].metadata.value_or(Json::object()).contains("notes"));
    EXPECT_DOUBLE_EQ(balance(), -123.45);
    const auto audit = db().queryOne(
        QStringLiteral("SELECT new_value, notes FROM audit_events WHERE event_type = 'manual_debt_created' AND entity_id = ?"),
        {id});
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->textOr(QStringLiteral("new_value")), QStringLiteral("Borç: ₺123,45"));
    EXPECT_EQ(audit->textOr(QStringLiteral("notes")), QStringLiteral("Şule Çelik için elle borç eklendi"));
}

INSTANTIATE_TEST_SUITE_P(Engines, Limits, ::testing::Values(ListBackend::legacy, ListBackend::core), listBackendName);

}  // namespace
}  // namespace korvala::testing
